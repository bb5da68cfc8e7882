#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/menu_model.h"
#include "lib/shortcut.h"
#include "lib/window_plan.h"
#include "lib/window_state.h"
#include "util/cookie.h"
#include "util/error.h"

namespace kelo {

struct MonitorSize {
    double width = 0;   // logical pixels
    double height = 0;
};

// One notification for the desktop's notification server.
struct DesktopNotification {
    std::string title;
    std::string body;
    std::string icon;  // an address or icon name; empty for none
    // Offers the click (reported back) and makes no sound.
    bool clickable = false;
};

// What the desktop's notification server reports, by its number for a notification.
struct NotificationEvents {
    std::function<void(std::uint32_t)> clicked;
    std::function<void(std::uint32_t)> closed;
};

// A status-area icon's image as the desktop loaded it: a themed icon's name, or pixels.
struct TrayImage {
    struct Pixels {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> argb;  // each pixel's bytes as A, R, G, B
    };
    std::string icon_name;
    std::vector<Pixels> sizes;
};

struct TrayMenuItem {
    std::string id;
    std::string label;
};

// One event on the tray icon as the status area reports it.
struct TrayIconEvent {
    enum class Kind { click, double_click, enter, move, leave };
    enum class Button { left, right, middle };
    enum class ButtonState { up, down };
    Kind kind = Kind::click;
    Button button = Button::left;
    ButtonState state = ButtonState::up;
};

struct TrayPlan {
    std::string id;
    std::string title;
    std::vector<TrayMenuItem> menu;
    std::optional<TrayImage> image;
};

// What the tray reports, on the main thread.
struct TrayEvents {
    std::function<void(const std::string&)> menu_item;
    std::function<void(const TrayIconEvent&)> icon;
};

// The operations the core asks of the desktop: windows by label, their web views,
// the main loop. Window operations whose results do not matter drop their errors.
class Shell {
public:
    virtual ~Shell() = default;

    // Creates the window hidden; the core shows it when its rules say so.
    virtual Status create_window(const WindowPlan& plan) = 0;
    virtual bool has_window(const std::string& label) const = 0;
    virtual std::vector<std::string> window_labels() const = 0;

    virtual void show(const std::string& label) = 0;
    virtual void hide(const std::string& label) = 0;
    virtual void focus(const std::string& label) = 0;
    virtual void unminimize(const std::string& label) = 0;
    virtual void set_fullscreen(const std::string& label, bool fullscreen) = 0;
    // Unknown when the window is gone or the desktop cannot tell.
    virtual std::optional<bool> is_visible(const std::string& label) const = 0;
    virtual std::optional<bool> is_minimized(const std::string& label) const = 0;
    virtual std::optional<bool> is_fullscreen(const std::string& label) const = 0;

    virtual Result<std::string> current_url(const std::string& label) const = 0;
    virtual std::optional<WindowState> window_state(const std::string& label) const = 0;
    virtual void apply_window_state(const std::string& label, const WindowState& state) = 0;

    virtual std::optional<MonitorSize> primary_monitor() const = 0;

    // What pages may ask of their window through the bridge.
    virtual Status set_zoom(const std::string& label, double factor) = 0;
    virtual Status reload(const std::string& label) = 0;
    // Steps the web view's own history; an error when it cannot.
    virtual Status step_history(const std::string& label, int step) = 0;
    virtual Status evaluate_script(const std::string& label, const std::string& script) = 0;
    virtual Status set_background_color(const std::string& label, const Rgb& color) = 0;
    virtual void set_dark(const std::string& label, bool dark) = 0;
    virtual std::optional<bool> is_dark(const std::string& label) const = 0;
    virtual void request_close(const std::string& label) = 0;
    virtual void start_dragging(const std::string& label) = 0;
    virtual void toggle_maximize(const std::string& label) = 0;
    virtual void maximize(const std::string& label) = 0;
    virtual void minimize(const std::string& label) = 0;
    virtual void set_resizable(const std::string& label, bool resizable) = 0;
    virtual void print(const std::string& label) = 0;
    // The launcher's badge for the app; absent clears it.
    virtual void set_title(const std::string& label, const std::string& title) = 0;
    virtual void set_badge(const std::optional<std::string>& text) = 0;
    // Opens an address in the desktop's default application for it.
    virtual Status open_external(const std::string& url) = 0;
    // Shows a file in the file manager; `done` gets the outcome later, on the main thread.
    virtual void reveal_file(const std::filesystem::path& file, std::function<void(Status)> done) = 0;
    // The web views' cookie store: the cookies it sends to `url`, or all of them. `done` runs later,
    // on the main thread.
    virtual void cookies_for_url(const std::string& url, std::function<void(Result<std::vector<Cookie>>)> done) = 0;
    virtual void all_cookies(std::function<void(Result<std::vector<Cookie>>)> done) = 0;
    // The window-state facility's save, with these flags, for every window.
    virtual void save_window_state(WindowStateFlags flags) = 0;
    // Ends the app in order (exit handlers run) with this status.
    virtual void exit(int status) = 0;

    // The desktop's notification server: `ready` gets whether it reports clicks; events
    // and answers come later, on the main thread.
    virtual void connect_notifications(NotificationEvents events, std::function<void(bool)> ready) = 0;
    // `shown` gets the server's number for the notification, or why it was not shown.
    virtual void show_notification(const DesktopNotification& notification,
                                   std::function<void(Result<std::uint32_t>)> shown) = 0;
    virtual void withdraw_notification(std::uint32_t number) = 0;

    // The desktop's preferred languages, most preferred first ("zh_TW", "en-US", ...).
    virtual std::vector<std::string> preferred_languages() const = 0;
    // An image file for the tray; nothing when it cannot be read.
    virtual std::optional<TrayImage> load_tray_image(const std::string& path) = 0;
    // The app's own window icon, when it has one.
    virtual std::optional<TrayImage> default_window_icon() const = 0;
    // An icon with a menu in the status area; an error when it cannot be put there.
    virtual Status create_tray(const TrayPlan& plan, TrayEvents events) = 0;
    // Takes down our tray icon made under `id`, if there is one.
    virtual void remove_tray(const std::string& id) = 0;
    // The global-shortcut facility; `pressed` gets each bound shortcut the desktop reports.
    virtual Status start_global_shortcuts(std::function<void(const Shortcut&)> pressed) = 0;
    virtual Status bind_global_shortcut(const Shortcut& shortcut) = 0;

    // The application menu with its accelerators, for every window; an error when it cannot be made.
    virtual Status set_app_menu(const std::vector<Submenu>& menu, MenuEvents events) = 0;
    virtual bool has_keyboard_focus(const std::string& label) const = 0;
    virtual Status navigate(const std::string& label, const std::string& url) = 0;
    virtual Status copy_to_clipboard(const std::string& text) = 0;
    // Unknown when the window is gone or the desktop cannot tell.
    virtual std::optional<bool> is_always_on_top(const std::string& label) const = 0;
    virtual Status set_always_on_top(const std::string& label, bool on_top) = 0;
    virtual void run_editing_command(const std::string& label, EditingCommand command) = 0;
    // Every kind of the web view's stored data; `done` gets the outcome later, on the main thread.
    virtual void clear_browsing_data(const std::string& label, std::function<void(Status)> done) = 0;
    // Ends the app in order, then starts it again as it was started.
    virtual void restart() = 0;
    // `parent` is the window it belongs to; empty for none.
    virtual void show_about(const std::string& name, const std::string& parent) = 0;

    // Runs work on the main thread, later; never waits for it.
    virtual void post(std::function<void()> work) = 0;
    virtual void run_after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

}  // namespace kelo
