#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/desktop/desktop.h"
#include "app/desktop/menu_model.h"
#include "lib/visibility.h"

namespace kelo {

inline constexpr const char* kKeloVersion = "3.18.0";
inline constexpr const char* kKeloProjectPage = "https://github.com/kelo-app/kelo";

// The seven submenus. Services, Hide Others and Show All have no counterpart on this
// desktop, so they and the separators around them are left out.
// `keeps_on_top`: whether the display lets a window stay above others (Wayland does not), else that item is left out.
std::vector<Submenu> app_menu(bool multi_window, bool enable_find, bool keeps_on_top = true);

// The first window with the keyboard focus, else the main window, else none.
std::optional<std::string> menu_target(const Windows& windows);

// What each menu item does.
class MenuHandler {
public:
    MenuHandler(Desktop desktop, const AppState& state, Visibility& visibility, std::function<void()> open_new_window);

    void on_item(const std::string& id);
    void on_standard_item(StandardItem item);

private:
    void go_home(const std::string& label);

    const Desktop desktop_;
    const AppState& state_;
    Visibility& visibility_;
    std::function<void()> open_new_window_;
};

}  // namespace kelo
