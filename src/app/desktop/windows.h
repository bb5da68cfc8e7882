#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/consent/page_origin.h"
#include "app/desktop/window_plan.h"
#include "app/desktop/window_state.h"
#include "util/error.h"

namespace kelo {

struct MonitorSize {
    double width = 0;  // logical pixels
    double height = 0;
};

// Who called through the bridge: the window whose top document named itself by its secret.
struct BridgeCaller {
    std::string label;
    std::string page_url;  // the document's committed address
};

// The app's windows, each holding one web view, by label. Operations on a window that is
// gone do nothing; questions about one are answered with nothing.
class Windows {
public:
    virtual ~Windows() = default;

    // Creates the window hidden; the core shows it when its rules say so.
    virtual Status create_window(const WindowPlan& plan) = 0;
    virtual bool has_window(const std::string& label) const = 0;
    // In the order they were made.
    virtual std::vector<std::string> window_labels() const = 0;
    virtual std::optional<BridgeCaller> bridge_caller(std::string_view token) const = 0;
    // The monitor a new window opens on: the primary one, or the first when the display names none
    // (Wayland never does).
    virtual std::optional<MonitorSize> primary_monitor() const = 0;

    virtual void show(const std::string& label) = 0;
    virtual void hide(const std::string& label) = 0;
    virtual void focus(const std::string& label) = 0;
    virtual void unminimize(const std::string& label) = 0;
    virtual void set_fullscreen(const std::string& label, bool fullscreen) = 0;
    virtual std::optional<bool> is_visible(const std::string& label) const = 0;
    virtual std::optional<bool> is_minimized(const std::string& label) const = 0;
    virtual std::optional<bool> is_fullscreen(const std::string& label) const = 0;
    virtual bool has_keyboard_focus(const std::string& label) const = 0;

    virtual void set_title(const std::string& label, const std::string& title) = 0;
    // The window's bar that counts the downloads its page started without a click; hidden at 0. The
    // user's answer comes back as `DesktopEvents::on_held_downloads_answer`.
    virtual void show_held_downloads(const std::string& label, std::size_t count) = 0;
    // Where the window's page comes from, shown over it while that is not the app's own site; none hides it.
    virtual void show_page_origin(const std::string& label, const std::optional<PageOrigin>& origin) = 0;
    // The answers the user gave sites' permission requests, to forget them, over the window.
    virtual void show_site_permissions(const std::string& label) = 0;
    virtual Status set_background_color(const std::string& label, const Rgb& color) = 0;
    virtual void set_dark(const std::string& label, bool dark) = 0;
    virtual std::optional<bool> is_dark(const std::string& label) const = 0;
    // Wayland lets no application keep its window above others.
    virtual bool can_keep_on_top() const = 0;
    virtual std::optional<bool> is_always_on_top(const std::string& label) const = 0;
    virtual Status set_always_on_top(const std::string& label, bool on_top) = 0;
    virtual void set_resizable(const std::string& label, bool resizable) = 0;
    // As the title bar's close button does; a page with unsaved work asks the user first.
    virtual void request_close(const std::string& label) = 0;
    // Lets the window's page ask the user whether to leave it (its beforeunload), without closing
    // anything: `answer` gets true once the page agrees, false when the user stays. A window that is
    // gone, or whose page cannot answer, agrees.
    virtual void ask_to_leave(const std::string& label, std::function<void(bool leave)> answer) = 0;
    virtual void start_dragging(const std::string& label) = 0;
    virtual void toggle_maximize(const std::string& label) = 0;
    // `applied` gets {} once the window is maximized, an error when the window manager left it as it was.
    virtual void maximize(const std::string& label, std::function<void(Status)> applied) = 0;
    virtual void minimize(const std::string& label) = 0;

    // The window-state facility's save, with these flags, for every window.
    virtual void save_window_state(WindowStateFlags flags) = 0;
};

}  // namespace kelo
