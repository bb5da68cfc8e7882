#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/app_state.h"
#include "app/desktop/desktop.h"
#include "app/desktop/desktop_events.h"
#include "app/invoke/command_bridge.h"
#include "app/invoke/permissions.h"
#include "app/window/web_view_downloads.h"
#include "lib/activation_shortcut.h"
#include "lib/app_menu.h"
#include "lib/tray.h"
#include "lib/visibility.h"
#include "util/error.h"

namespace kelo {

// The settings the handlers take from the configuration once, at start.
struct StartupValues {
    bool hide_on_close = false;
    std::string activation_shortcut;
    bool fullscreen = false;
    bool enable_find = false;
    bool restore_last_url = false;  // in effect, not merely asked for
    bool multi_instance = false;
    bool multi_window = false;
    bool system_tray = false;
    bool start_to_tray = false;  // in effect

    static StartupValues from(const KeloConfig& config);
};

// The app itself: what happens at setup, on page loads, close requests, second launches,
// bridge calls and exit. The desktop reports these; the app answers through its ports.
class Application final : public DesktopEvents {
public:
    Application(Desktop desktop, Manifest manifest, KeloConfig config);

    Status on_setup() override;
    void on_second_launch() override;
    void on_exit() override;
    void on_page_loaded(const std::string& label, const std::string& url) override;
    void on_address_changed(const std::string& label, const std::string& url) override;
    bool on_close_requested(const std::string& label) override;
    std::optional<std::string> on_new_window_request(const std::string& opener, const PopupRequest& request) override;
    void on_user_input(const std::string& label) override;
    void on_bridge_call(std::string_view message, std::function<void(const std::string&)> answer) override;
    void on_download_started(const std::string& label, const std::string& address,
                             const std::optional<std::string>& proposed,
                             std::function<void(std::optional<std::filesystem::path>)> choose) override;
    void on_held_downloads_answer(const std::string& label, bool allow) override;
    void on_download_finished(const std::string& label, const std::string& address,
                              const std::optional<std::filesystem::path>& written, bool success) override;

    // A further window from the first entry, shown when its page loads or after 3 seconds.
    void open_new_window();
    Visibility& visibility() { return visibility_; }

private:
    const Desktop desktop_;
    const StartupValues startup_;
    Visibility visibility_;
    std::unique_ptr<AppState> state_;
    PermissionList permissions_;
    CommandBridge bridge_;
    WebViewDownloads web_view_downloads_;
    TrayHandlers tray_;
    std::unique_ptr<ActivationShortcut> activation_shortcut_;
    MenuHandler menu_;
    // The windows pages asked for, named after the site they show.
    std::set<std::string> popups_;
};

}  // namespace kelo
