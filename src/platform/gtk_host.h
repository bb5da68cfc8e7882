/*
 * Runs the app on GTK and WebKitGTK, serving as both the ApplicationHost that drives the main loop
 * and, through shell(), the Shell the app calls back into. Each window is a WebWindow owned in
 * windows_ under its label, and nearly every Shell call names the window it acts on by that label.
 * Beside the windows the host owns the notifications client, the global shortcuts, the tray item,
 * the menu bar and the store of saved window state. The static members are C callbacks for GLib
 * and WebKit, and each gets the host back as its self argument.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "lib/application_host.h"
#include "lib/shell.h"
#include "lib/window_state.h"
#include "platform/app_menu_bar.h"
#include "platform/desktop_notifications.h"
#include "platform/global_shortcuts.h"
#include "platform/status_notifier.h"
#include "platform/web_window.h"

namespace kelo::platform {

// GtkApplication as the app's desktop: the windows by label, the main loop, the
// window-state facility and single-instance uniqueness on the session bus.
class GtkHost final : public ApplicationHost, public Shell {
public:
    GtkHost(int argc, char** argv, HostOptions options);
    ~GtkHost() override;

    // The host is its own Shell, so the returned reference stays good exactly as long as the host
    // does.
    Shell& shell() override { return *this; }
    int run(Application& application) override;

    Status create_window(const WindowPlan& plan) override;
    bool has_window(const std::string& label) const override;
    std::vector<std::string> window_labels() const override;
    void show(const std::string& label) override;
    void hide(const std::string& label) override;
    void focus(const std::string& label) override;
    void unminimize(const std::string& label) override;
    void set_fullscreen(const std::string& label, bool fullscreen) override;
    std::optional<bool> is_visible(const std::string& label) const override;
    std::optional<bool> is_minimized(const std::string& label) const override;
    std::optional<bool> is_fullscreen(const std::string& label) const override;
    Result<std::string> current_url(const std::string& label) const override;
    std::optional<WindowState> window_state(const std::string& label) const override;
    void apply_window_state(const std::string& label, const WindowState& state) override;
    std::optional<MonitorSize> primary_monitor() const override;
    Status set_zoom(const std::string& label, double factor) override;
    Status reload(const std::string& label) override;
    Status step_history(const std::string& label, int step) override;
    Status evaluate_script(const std::string& label, const std::string& script) override;
    Status set_background_color(const std::string& label, const Rgb& color) override;
    void set_dark(const std::string& label, bool dark) override;
    std::optional<bool> is_dark(const std::string& label) const override;
    void request_close(const std::string& label) override;
    void start_dragging(const std::string& label) override;
    void toggle_maximize(const std::string& label) override;
    void maximize(const std::string& label) override;
    void minimize(const std::string& label) override;
    void set_resizable(const std::string& label, bool resizable) override;
    void print(const std::string& label) override;
    void set_title(const std::string& label, const std::string& title) override;
    void set_badge(const std::optional<std::string>& text) override;
    Status open_external(const std::string& url) override;
    void reveal_file(const std::filesystem::path& file, std::function<void(Status)> done) override;
    void cookies_for_url(const std::string& url, std::function<void(Result<std::vector<Cookie>>)> done) override;
    void all_cookies(std::function<void(Result<std::vector<Cookie>>)> done) override;
    void save_window_state(WindowStateFlags flags) override;
    void exit(int status) override;
    void connect_notifications(NotificationEvents events, std::function<void(bool)> ready) override;
    void show_notification(const DesktopNotification& notification,
                           std::function<void(Result<std::uint32_t>)> shown) override;
    void withdraw_notification(std::uint32_t number) override;
    std::vector<std::string> preferred_languages() const override;
    std::optional<TrayImage> load_tray_image(const std::string& path) override;
    std::optional<TrayImage> default_window_icon() const override;
    Status create_tray(const TrayPlan& plan, TrayEvents events) override;
    void remove_tray(const std::string& id) override;
    Status start_global_shortcuts(std::function<void(const Shortcut&)> pressed) override;
    Status bind_global_shortcut(const Shortcut& shortcut) override;
    Status set_app_menu(const std::vector<Submenu>& menu, MenuEvents events) override;
    bool has_keyboard_focus(const std::string& label) const override;
    Status navigate(const std::string& label, const std::string& url) override;
    Status copy_to_clipboard(const std::string& text) override;
    std::optional<bool> is_always_on_top(const std::string& label) const override;
    Status set_always_on_top(const std::string& label, bool on_top) override;
    void run_editing_command(const std::string& label, EditingCommand command) override;
    void clear_browsing_data(const std::string& label, std::function<void(Status)> done) override;
    void restart() override;
    void show_about(const std::string& name, const std::string& parent) override;
    void post(std::function<void()> work) override;
    void run_after(std::chrono::milliseconds delay, std::function<void()> work) override;

    // Ends the main loop in order: the app's exit handler, saved window state, then the windows.
    void quit();

private:
    // Static so they can be handed to GLib as plain C callbacks; self carries the GtkHost they act
    // on.
    static void on_activate(GApplication*, gpointer self);
    static void on_shutdown(GApplication*, gpointer self);
    // Returns gboolean as a GLib source callback does, where the value tells GLib whether to keep
    // the source installed.
    static gboolean on_terminate_signal(gpointer self);

    // WebKit automation hooks: the first receives each new automation session, and the second has
    // to hand that session the web view it will drive.
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer self);

    void create_web_context();
    // Returns a borrowed pointer: the WebWindow stays owned by windows_, so the pointer must not
    // outlive the window's entry there.
    WebWindow* find(const std::string& label) const;
    void remember_state(const WebWindow& window, WindowStateFlags flags);
    void write_window_states();

    // Held by value, so the caller's HostOptions need not outlive the host.
    HostOptions options_;
    std::string program_name_;
    bool automation_ = false;
    // Plain GObject pointers, starting null; no smart pointer holds a reference for them.
    GtkApplication* gtk_application_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
    // A raw pointer to an Application that no smart pointer here owns; null until one is set.
    Application* application_ = nullptr;
    bool set_up_ = false;
    bool automation_main_given_ = false;
    int exit_status_ = 0;
    WindowStateStore window_states_;
    // std::map keeps labels in key order, not creation order, which is why creation_order_ records
    // the order windows were made in. Members are destroyed in reverse order of declaration, so
    // the windows go after the menu bar, shortcuts, tray and notifications, but before the
    // window-state store.
    std::map<std::string, std::unique_ptr<WebWindow>> windows_;
    std::vector<std::string> creation_order_;
    DesktopNotifications notifications_;
    // The tray and the menu bar are held by pointer, so either can be absent, or be made and
    // dropped while the host runs. The notifications client and the global shortcuts are held by
    // value and live exactly as long as the host.
    std::unique_ptr<StatusNotifierItem> tray_;
    GlobalShortcuts global_shortcuts_;
    std::unique_ptr<AppMenuBar> menu_bar_;
    std::vector<std::string> arguments_;  // as started, for a restart
    bool restart_ = false;
};

}  // namespace kelo::platform
