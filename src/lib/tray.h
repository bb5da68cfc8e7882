#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/config/kelo_config.h"
#include "app/desktop/desktop.h"
#include "lib/visibility.h"
#include "util/error.h"

namespace kelo {

inline constexpr const char* kTrayId = "kelo-tray";

enum class TrayLabels { english, simplified_chinese, traditional_chinese };

// Chosen by the first preferred language alone.
TrayLabels choose_tray_labels(const std::vector<std::string>& preferred_languages);
// New Window (only with `multi_window`), Hide, Show, Quit.
std::vector<TrayMenuItem> tray_menu(TrayLabels labels, bool multi_window);

// Replaces any tray of ours with one for the configured image and the desktop's
// languages; an error means the tray could not be made.
Status build_tray(const Desktop& desktop, const KeloConfig& config, const std::string& title, TrayEvents events);

// What the tray's menu items and icon do.
class TrayHandlers {
public:
    TrayHandlers(Desktop desktop, Visibility& visibility, bool fullscreen, std::function<void()> open_new_window);

    void on_menu_item(const std::string& id);
    void on_icon_event(const TrayIconEvent& event);

private:
    const Desktop desktop_;
    Visibility& visibility_;
    const bool fullscreen_;
    std::function<void()> open_new_window_;
};

}  // namespace kelo
