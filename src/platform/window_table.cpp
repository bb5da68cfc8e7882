/*
 * Owns every WebWindow by label, builds each from a WindowPlan with its saved state fitted to the
 * current monitors, and sends most Windows and WebViews calls to the labelled window through
 * with_window or ask_window, which turn an unknown label into an error or into nothing. Windows
 * report back through callbacks that relay to the DesktopEvents given to report_to. The closing
 * callback remembers a window's state, then drops it from both the map and the creation order. The
 * state and permission files are read on the first window made, and window state is written only
 * after that read.
 */
#include "platform/window_table.h"

#include "app/window/window_placement.h"
#include "platform/display_server.h"
#include "platform/main_loop.h"
#include "platform/site_permissions_dialog.h"
#include "platform/swipe_devices.h"
#include "util/log.h"

namespace kelo::platform {

namespace {

// The monitors' rectangles, the primary one first; without one (Wayland), the first stays first, as for
// a new window's size.
std::vector<MonitorArea> monitor_areas() {
    // Empty when there is no default display.
    std::vector<MonitorArea> areas;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return areas;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);  // logical pixels
        const MonitorArea area{geometry.x, geometry.y, geometry.width, geometry.height};
        // Monitors A and B with B primary give [B, A]; any others follow in display order.
        if (monitor == primary) areas.insert(areas.begin(), area);
        else areas.push_back(area);
    }
    return areas;
}

}  // namespace

// Both stores get their file paths here but read nothing until read_state_files.
WindowTable::WindowTable(GtkApplication* application, WebContext& context, const HostOptions& options)
    : application_(application), context_(context), options_(options), window_states_(options.window_state_file),
      permission_answers_(options.site_permissions_file) {}

// The flag is set even when the window-state path is empty, so write_window_states sees the files
// as read; permission answers are loaded either way.
void WindowTable::read_state_files() {
    if (state_files_read_) return;
    state_files_read_ = true;
    if (!options_.window_state_file.empty()) window_states_.load();
    permission_answers_.load();
}

// Windows are destroyed in the body, while every other member, including the store and permission
// answers they were given, is still alive.
WindowTable::~WindowTable() { windows_.clear(); }

// Every callback captures this, so the table must outlive each window, and events_ is dereferenced
// without a check.
WebWindowEvents WindowTable::window_events() {
    return {
        .page_loaded = [this](const std::string& label, const std::string& url) { events_->on_page_loaded(label, url); },
        .close_requested = [this](const std::string& label) { return events_->on_close_requested(label); },
        .closing =
            [this](const std::string& label) {
                // A label no longer in the table is ignored.
                const auto found = windows_.find(label);
                if (found == windows_.end()) return;
                // Remembered before the erase, which destroys the window whose state is read.
                remember_state(*found->second, options_.restore_flags);
                windows_.erase(found);
                // Keeps creation_order_ in step with windows_, so window_labels lists only live
                // windows.
                std::erase(creation_order_, label);
            },
        .bridge_call = [this](const std::string& message,
                              std::function<void(const std::string&)> answer) {
            events_->on_bridge_call(message, std::move(answer));
        },
        .new_window = [this](const std::string& opener, const PopupRequest& request) -> WebKitWebView* {
            // The new window's web view is handed back, or null when no window was made for the
            // popup.
            const auto label = events_->on_new_window_request(opener, request);
            return label ? web_view_of(*label) : nullptr;
        },
        .user_input = [this](const std::string& label) { events_->on_user_input(label); },
        .address_changed = [this](const std::string& label,
                                  const std::string& url) { events_->on_address_changed(label, url); },
        .held_downloads_answer = [this](const std::string& label,
                                        bool allow) { events_->on_held_downloads_answer(label, allow); },
        .permission_answered =
            [this] {
                for (const auto& entry : windows_) entry.second->recheck_permission_questions();
            },
    };
}

Status WindowTable::create_window(const WindowPlan& plan) {
    // A duplicate label is refused before anything is built.
    if (windows_.count(plan.label)) return Error{"a window labelled " + plan.label + " already exists"};
    WebKitWebView* opener = plan.opener ? web_view_of(*plan.opener) : nullptr;
    // An opener that is named must still exist; only shares_process_with may point at a window
    // that is gone.
    if (plan.opener && !opener) return Error{"the window that asked for it is gone"};
    // When that window is gone, a fresh process serves.
    WebKitWebView* related = opener ? opener : plan.shares_process_with ? web_view_of(*plan.shares_process_with) : nullptr;
    auto window = std::make_unique<WebWindow>(application_, context_.get(), related, plan, context_.automation(),
                                              window_events(), permission_answers_);
    // Read once the first page is asked for, which needs neither: the page's questions come later.
    read_state_files();
    // The saved state for this label, limited by the restore flags, is fitted against the monitors
    // with the primary first.
    window->apply_state(fit_on_screen(window_states_.restorable(plan.label, options_.restore_flags), monitor_areas()));
    if (plan.shown_when_loaded) window->paint_while_hidden();
    // creation_order_ keeps the order windows were made; windows_ is sorted by label, so every
    // loop over it visits windows in label order.
    creation_order_.push_back(plan.label);
    windows_.emplace(plan.label, std::move(window));
    return {};
}

Status WindowTable::with_window(const std::string& label, const std::function<void(WebWindow&)>& operation) const {
    const auto found = windows_.find(label);
    if (found == windows_.end()) return Error{"no window labelled " + label};
    operation(*found->second);
    return {};
}

bool WindowTable::has_window(const std::string& label) const { return windows_.count(label) > 0; }

// Linear search by bridge token; the caller's address is the window's committed URI.
std::optional<BridgeCaller> WindowTable::bridge_caller(std::string_view token) const {
    for (const auto& [label, window] : windows_)
        if (window->bridge_token() == token) return BridgeCaller{label, window->committed_uri()};
    return std::nullopt;
}

// The primary monitor, else the first one; nothing when there is no display or no monitor.
std::optional<MonitorSize> WindowTable::primary_monitor() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);  // already in logical pixels
    return MonitorSize{static_cast<double>(geometry.width), static_cast<double>(geometry.height)};
}

// These one-way calls drop the unknown-label error.
void WindowTable::show(const std::string& label) {
    (void)with_window(label, [](WebWindow& window) { window.show(); });
}

void WindowTable::hide(const std::string& label) {
    (void)with_window(label, [](WebWindow& window) { window.hide(); });
}

void WindowTable::focus(const std::string& label) {
    (void)with_window(label, [](WebWindow& window) { window.focus(); });
}

void WindowTable::unminimize(const std::string& label) {
    (void)with_window(label, [](WebWindow& window) { window.unminimize(); });
}

void WindowTable::set_fullscreen(const std::string& label, bool fullscreen) {
    (void)with_window(label, [fullscreen](WebWindow& window) { window.set_fullscreen(fullscreen); });
}

std::optional<bool> WindowTable::is_visible(const std::string& label) const {
    return ask_window(label, &WebWindow::visible);
}

std::optional<bool> WindowTable::is_minimized(const std::string& label) const {
    return ask_window(label, &WebWindow::minimized);
}

std::optional<bool> WindowTable::is_fullscreen(const std::string& label) const {
    return ask_window(label, &WebWindow::fullscreen);
}

bool WindowTable::has_keyboard_focus(const std::string& label) const {
    return ask_window(label, &WebWindow::has_keyboard_focus).value_or(false);
}

void WindowTable::set_title(const std::string& label, const std::string& title) {
    (void)with_window(label, [&title](WebWindow& window) { window.set_title(title); });
}

void WindowTable::show_page_origin(const std::string& label, const std::optional<PageOrigin>& origin) {
    (void)with_window(label, [&origin](WebWindow& window) { window.show_page_origin(origin); });
}

// The label only picks the GtkWindow passed on; the answers shown are the table's shared ones.
void WindowTable::show_site_permissions(const std::string& label) {
    show_site_permissions_dialog(gtk_window_of(label), permission_answers_);
}

void WindowTable::show_held_downloads(const std::string& label, std::size_t count) {
    (void)with_window(label, [count](WebWindow& window) { window.show_held_downloads(count); });
}

Status WindowTable::set_background_color(const std::string& label, const Rgb& color) {
    return with_window(label, [&color](WebWindow& window) { window.paint_background(color); });
}

void WindowTable::set_dark(const std::string&, bool dark) {
    // GTK 3 keeps one preference for the whole app, and pages' prefers-color-scheme follows it. Setting it
    // reloads the whole theme, even to the value it has.
    GtkSettings* settings = gtk_settings_get_default();
    gboolean now = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
    if (static_cast<bool>(now) != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

// The label is checked for existence only; the answer is the same for every window.
std::optional<bool> WindowTable::is_dark(const std::string& label) const {
    if (!has_window(label)) return std::nullopt;
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
}

bool WindowTable::can_keep_on_top() const { return !display_is_wayland(); }

std::optional<bool> WindowTable::is_always_on_top(const std::string& label) const {
    return ask_window(label, &WebWindow::keep_above);
}

Status WindowTable::set_always_on_top(const std::string& label, bool on_top) {
    // Only turning it on is refused on Wayland; turning it off always reaches the window.
    if (on_top && !can_keep_on_top()) return Error{"Wayland does not let an application keep its window on top"};
    return with_window(label, [on_top](WebWindow& window) { window.set_keep_above(on_top); });
}

void WindowTable::set_resizable(const std::string& label, bool resizable) {
    (void)with_window(label, [resizable](WebWindow& window) { window.set_resizable(resizable); });
}

void WindowTable::request_close(const std::string& label) {
    (void)with_window(label, [](WebWindow& window) { window.request_close(); });
}

void WindowTable::ask_to_leave(const std::string& label, std::function<void(bool)> answer) {
    const auto found = windows_.find(label);
    // For a missing window leaving is allowed, and the answer goes through post_to_main instead of
    // being called here.
    if (found == windows_.end()) return post_to_main([answer = std::move(answer)] { answer(true); });
    found->second->ask_to_leave(std::move(answer));
}

void WindowTable::start_dragging(const std::string& label) {
    (void)with_window(label, [](WebWindow& window) { window.start_dragging(); });
}

void WindowTable::toggle_maximize(const std::string& label) {
    (void)with_window(label, [](WebWindow& window) { window.toggle_maximize(); });
}

void WindowTable::maximize(const std::string& label, std::function<void(Status)> applied) {
    // `applied` is moved only when the lambda runs, so when the label is unknown it is still
    // intact and gets the lookup error.
    auto found = with_window(label, [&applied](WebWindow& window) { window.maximize(std::move(applied)); });
    if (!found.ok()) applied(found);
}

void WindowTable::minimize(const std::string& label) {
    (void)with_window(label, [](WebWindow& window) { window.minimize(); });
}

// Every window's state is stored with the given flags, then written once.
void WindowTable::save_window_state(WindowStateFlags flags) {
    for (const auto& [label, window] : windows_) remember_state(*window, flags);
    write_window_states();
}

Result<std::string> WindowTable::current_url(const std::string& label) const {
    std::string uri;
    // The lookup's error is passed on; a window with an empty URI is an error of its own.
    if (auto found = with_window(label, [&uri](WebWindow& window) { uri = window.current_uri(); }); !found.ok())
        return found.error();
    if (uri.empty()) return Error{"the web view has no address yet"};
    return uri;
}

Status WindowTable::navigate(const std::string& label, const std::string& url) {
    return with_window(label, [&url](WebWindow& window) { window.navigate(url); });
}

Status WindowTable::reload(const std::string& label) {
    return with_window(label, [](WebWindow& window) { window.reload(); });
}

Status WindowTable::step_history(const std::string& label, int step) {
    return with_window(label, [step](WebWindow& window) { window.step_history(step); });
}

Status WindowTable::set_zoom(const std::string& label, double factor) {
    return with_window(label, [factor](WebWindow& window) { window.set_zoom(factor); });
}

Status WindowTable::evaluate_script(const std::string& label, const std::string& script) {
    return with_window(label, [&script](WebWindow& window) { window.evaluate_script(script); });
}

void WindowTable::print(const std::string& label) {
    (void)with_window(label, [](WebWindow& window) { window.print(); });
}

void WindowTable::run_editing_command(const std::string& label, EditingCommand command) {
    (void)with_window(label, [command](WebWindow& window) { window.run_editing_command(command); });
}

void WindowTable::clear_browsing_data(const std::string& label, std::function<void(Status)> done) {
    // As in maximize, `done` is moved only when the window exists, so the error path can still
    // call it.
    auto found = with_window(label, [&done](WebWindow& window) { window.clear_browsing_data(std::move(done)); });
    if (!found.ok()) done(found);
}

// Cookies come from the shared web context, not from any one window.
void WindowTable::cookies_for_url(const std::string& url, std::function<void(Result<std::vector<Cookie>>)> done) {
    context_.cookies_for_url(url, std::move(done));
}

void WindowTable::all_cookies(std::function<void(Result<std::vector<Cookie>>)> done) {
    context_.all_cookies(std::move(done));
}

// Linear search; an empty string when no window holds `view`.
std::string WindowTable::label_of(WebKitWebView* view) const {
    for (const auto& [label, window] : windows_)
        if (window->web_view() == view) return label;
    return "";
}

WebKitWebView* WindowTable::web_view_of(const std::string& label) const {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second->web_view();
}

GtkWindow* WindowTable::gtk_window_of(const std::string& label) const {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second->window();
}

void WindowTable::follow_swipe_devices() {
    // Each report reaches every window in the table at that moment.
    watch_swipe_devices([this](bool present) {
        for (const auto& [label, window] : windows_) window->set_swipe_gestures(present);
    });
}

void WindowTable::hide_menu_bars() {
    for (const auto& [label, window] : windows_) window->show_menu_bar(false);
}

void WindowTable::close_all() {
    // Every state is stored with the restore flags and written once, before any window is
    // destroyed.
    for (const auto& [label, window] : windows_) remember_state(*window, options_.restore_flags);
    write_window_states();
    windows_.clear();
    creation_order_.clear();
}

void WindowTable::remember_state(const WebWindow& window, WindowStateFlags flags) {
    // The flags passed in decide which parts of the state the store keeps.
    window_states_.update(window.label(), window.state(), flags);
}

void WindowTable::write_window_states() {
    // Never read, the file keeps what it holds: no window was made to change it.
    if (options_.window_state_file.empty() || !state_files_read_) return;
    // A failed save is only logged, so close_all and save_window_state go on.
    if (auto saved = window_states_.save(); !saved.ok())
        log_line("Could not save the window state: " + saved.error().message);
}

}  // namespace kelo::platform
