#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop_events.h"
#include "app/desktop/host.h"
#include "app/desktop/web_views.h"
#include "app/desktop/windows.h"
#include "app/consent/permission_answers.h"
#include "app/window/window_state_store.h"
#include "platform/web_context.h"
#include "platform/web_window.h"

namespace kelo::platform {

// The app's windows by label, in the order they were made, and the window-state facility
// that restores each one as it is made and saves it as it goes.
class WindowTable final : public Windows, public WebViews {
public:
    WindowTable(GtkApplication* application, WebContext& context, const HostOptions& options);
    ~WindowTable() override;
    WindowTable(const WindowTable&) = delete;
    WindowTable& operator=(const WindowTable&) = delete;

    // Where windows report; set before the first window is made.
    void report_to(DesktopEvents& events) { events_ = &events; }

    Status create_window(const WindowPlan& plan) override;
    bool has_window(const std::string& label) const override;
    std::vector<std::string> window_labels() const override { return creation_order_; }
    std::optional<BridgeCaller> bridge_caller(std::string_view token) const override;
    std::optional<MonitorSize> primary_monitor() const override;
    void show(const std::string& label) override;
    void hide(const std::string& label) override;
    void focus(const std::string& label) override;
    void unminimize(const std::string& label) override;
    void set_fullscreen(const std::string& label, bool fullscreen) override;
    std::optional<bool> is_visible(const std::string& label) const override;
    std::optional<bool> is_minimized(const std::string& label) const override;
    std::optional<bool> is_fullscreen(const std::string& label) const override;
    bool has_keyboard_focus(const std::string& label) const override;
    void set_title(const std::string& label, const std::string& title) override;
    void show_held_downloads(const std::string& label, std::size_t count) override;
    void show_page_origin(const std::string& label, const std::optional<PageOrigin>& origin) override;
    void show_site_permissions(const std::string& label) override;
    Status set_background_color(const std::string& label, const Rgb& color) override;
    void set_dark(const std::string& label, bool dark) override;
    std::optional<bool> is_dark(const std::string& label) const override;
    bool can_keep_on_top() const override;
    std::optional<bool> is_always_on_top(const std::string& label) const override;
    Status set_always_on_top(const std::string& label, bool on_top) override;
    void set_resizable(const std::string& label, bool resizable) override;
    void request_close(const std::string& label) override;
    void ask_to_leave(const std::string& label, std::function<void(bool leave)> answer) override;
    void start_dragging(const std::string& label) override;
    void toggle_maximize(const std::string& label) override;
    void maximize(const std::string& label, std::function<void(Status)> applied) override;
    void minimize(const std::string& label) override;
    void save_window_state(WindowStateFlags flags) override;

    Result<std::string> current_url(const std::string& label) const override;
    Status navigate(const std::string& label, const std::string& url) override;
    Status reload(const std::string& label) override;
    Status step_history(const std::string& label, int step) override;
    Status set_zoom(const std::string& label, double factor) override;
    Status evaluate_script(const std::string& label, const std::string& script) override;
    void print(const std::string& label) override;
    void run_editing_command(const std::string& label, EditingCommand command) override;
    void clear_browsing_data(const std::string& label, std::function<void(Status)> done) override;
    void cookies_for_url(const std::string& url, std::function<void(Result<std::vector<Cookie>>)> done) override;
    void all_cookies(std::function<void(Result<std::vector<Cookie>>)> done) override;

    // For the rest of the desktop side.
    std::string label_of(WebKitWebView* view) const;
    WebKitWebView* web_view_of(const std::string& label) const;
    GtkWindow* gtk_window_of(const std::string& label) const;
    void hide_menu_bars();
    // Turns history swipes on and off with the devices that make them; once the display is open.
    void follow_swipe_devices();
    // At exit: every window's state saved as it restores, then every window gone.
    void close_all();

private:
    // The one look-up: `operation` on the window labelled `label`, or the error that there is none.
    Status with_window(const std::string& label, const std::function<void(WebWindow&)>& operation) const;
    // What `question` answers of the window labelled `label`; nothing when there is none.
    template <class Answer>
    std::optional<Answer> ask_window(const std::string& label, Answer (WebWindow::*question)() const) const {
        const auto found = windows_.find(label);
        if (found == windows_.end()) return std::nullopt;
        return (found->second.get()->*question)();
    }
    WebWindowEvents window_events();
    void read_state_files();
    void remember_state(const WebWindow& window, WindowStateFlags flags);
    void write_window_states();

    GtkApplication* application_;
    WebContext& context_;
    const HostOptions& options_;
    DesktopEvents* events_ = nullptr;
    WindowStateStore window_states_;
    PermissionAnswers permission_answers_;  // shared by every window
    bool state_files_read_ = false;
    std::map<std::string, std::unique_ptr<WebWindow>> windows_;
    std::vector<std::string> creation_order_;
};

}  // namespace kelo::platform
