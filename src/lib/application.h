#pragma once

#include <memory>
#include <string>

#include "app/invoke/command_bridge.h"
#include "app/invoke/permissions.h"
#include "app/window/webview_downloads.h"
#include "lib/activation_shortcut.h"
#include "lib/app_menu.h"
#include "lib/app_state.h"
#include "lib/shell.h"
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

// The app's own handlers: what happens at setup, on page loads, close requests,
// second launches and exit. The desktop calls these; they call the shell.
class Application {
public:
    Application(Shell& shell, Manifest manifest, KeloConfig config);

    // Runs once when the main loop starts; an error is fatal.
    Status setup();
    void on_page_loaded(const std::string& label, const std::string& url);
    // True when the window stays (hidden) instead of closing.
    bool on_close_requested(const std::string& label);
    void on_exit();
    void on_second_launch();
    // A page of `opener` asks for a new window at `url`: the new window's label, or nothing.
    std::optional<std::string> on_new_window_request(const std::string& opener, const std::string& url);
    // A call through the bridge from the top document of `label`, whose committed address is `page_url`.
    void on_bridge_call(const std::string& label, const std::string& page_url, std::string_view message, Reply reply);

    void open_new_window();
    const StartupValues& startup() const { return startup_; }
    Visibility& visibility() { return visibility_; }
    WebviewDownloads& webview_downloads() { return webview_downloads_; }
    AppState& state() { return *state_; }

private:
    Shell& shell_;
    const StartupValues startup_;
    Visibility visibility_;
    std::unique_ptr<AppState> state_;
    PermissionList permissions_;
    CommandBridge bridge_;
    WebviewDownloads webview_downloads_;
    TrayHandlers tray_;
    std::unique_ptr<ActivationShortcut> activation_shortcut_;
    MenuHandler menu_;
};

}  // namespace kelo
