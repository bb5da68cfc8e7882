#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

    // Runs work on the main thread, later; never waits for it.
    virtual void post(std::function<void()> work) = 0;
    virtual void run_after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

}  // namespace kelo
