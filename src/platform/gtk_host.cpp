/*
 * Binds the portable Application to GTK 3 and WebKitGTK. GtkHost owns the GtkApplication, one
 * WebKitWebContext passed to every window, the WebWindows keyed by label, and the tray, menu bar,
 * notifications and global shortcuts. run() connects the startup, activate and shutdown signals
 * and enters the main loop: startup builds the web context, the first activate calls the
 * application's setup, and later activates report a second launch. Each window reports loads,
 * close requests, bridge calls and popups through callbacks that capture the host, and leaves the
 * map when it closes. At shutdown the open windows' state is recorded and written, and a requested
 * restart spawns the program again once the loop has returned.
 */
#include "platform/gtk_host.h"

#include <glib-unix.h>

#include <csignal>
#include <cstring>
#include <iostream>

#include <nlohmann/json.hpp>

#include "lib/application.h"
#include "platform/cookie_store.h"
#include "platform/local_content.h"
#include "platform/main_loop.h"
#include "platform/web_downloads.h"

namespace kelo {

std::unique_ptr<ApplicationHost> create_application_host(int argc, char** argv, HostOptions options) {
    return std::make_unique<platform::GtkHost>(argc, argv, std::move(options));
}

namespace platform {

namespace {

// Run once this instance has ended: the name on the bus is given up first, or the new
// instance would find it taken and hand its launch over to this one.
void start_again(GApplication* application, const std::vector<std::string>& arguments) {
    // The identifier is null when the constructor found it invalid; such an application never held
    // a name, so nothing is released and no bus connection is made.
    const char* id = g_application_get_application_id(application);
    // The shared session connection, the one the application's name is held on.
    g_autoptr(GDBusConnection) bus = id ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    if (bus) {
        // A blocking call limited to two seconds; its answer is only freed, and a failed or
        // timed-out call still goes on to the respawn below.
        GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", id),
                                                       nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (answer) g_variant_unref(answer);
    }
    // The same program even when its file was replaced since, under the name it was started by.
    std::string self = "/proc/self/exe";
    std::vector<char*> argv{self.data()};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    GError* error = nullptr;
    // With G_SPAWN_FILE_AND_ARGV_ZERO the first element is the file to run and the rest become the
    // child's argv. For example {"/proc/self/exe", "kelo", "--automation"} runs the current binary
    // as "kelo --automation". The child is not waited for.
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_FILE_AND_ARGV_ZERO, nullptr, nullptr, nullptr, &error)) {
        std::cerr << "[Kelo] Failed to start again: " << error->message << '\n';
        g_error_free(error);
    }
}

// Only a build with KELO_AUTOMATION honours the switch, and then only as an exact "--automation"
// after the program name; any other build answers false.
bool asks_for_automation(int argc, char** argv) {
#ifdef KELO_AUTOMATION
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0) return true;
#else
    (void)argc, (void)argv;
#endif
    return false;
}

}  // namespace

// With no arguments at all the program name falls back to "kelo".
GtkHost::GtkHost(int argc, char** argv, HostOptions options)
    : options_(std::move(options)),
      program_name_(argc > 0 ? argv[0] : "kelo"),
      automation_(asks_for_automation(argc, argv)),
      window_states_(options_.window_state_file) {
    // GLib rejects identifiers that break its rules, for example one with no dot such as "kelo".
    // Such an identifier becomes null, and an application without one holds no name on the bus and
    // cannot be single-instance.
    const char* id = g_application_id_is_valid(options_.application_id.c_str()) ? options_.application_id.c_str() : nullptr;
    if (!id) std::cerr << "[Kelo] Not a valid application id, so no single instance: " << options_.application_id << '\n';
    // A driven instance must be its own process, never handed to one already running.
    const bool unique = options_.single_instance && id && !automation_;
    // With the default flags the first launch owns the identifier on the session bus, and later
    // launches pass their activation to it; NON_UNIQUE makes every launch its own instance.
    gtk_application_ = gtk_application_new(id, unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE);
    // Desktops match windows to the installed entry, named after the identifier, by these.
    if (id) g_set_prgname(id);
    g_set_application_name(options_.product_name.c_str());
    if (id) gtk_window_set_default_icon_name(id);
    // When no state file is configured, nothing is loaded here and write_window_states never
    // saves.
    if (!options_.window_state_file.empty()) window_states_.load();
    // The whole command line, program name included, is kept so that start_again can pass it on
    // unchanged.
    arguments_.assign(argv, argv + argc);
}

// The windows go first, while the web context and application they were built with still exist.
// The context is null when startup never ran, as in a launch that handed over.
GtkHost::~GtkHost() {
    windows_.clear();
    if (web_context_) g_object_unref(web_context_);
    g_object_unref(gtk_application_);
}

int GtkHost::run(Application& application) {
    application_ = &application;
    // Only the first instance starts up: a second launch hands over and leaves without WebKit.
    g_signal_connect(gtk_application_, "startup", G_CALLBACK(+[](GApplication*, gpointer self) {
                         static_cast<GtkHost*>(self)->create_web_context();
                     }), this);
    g_signal_connect(gtk_application_, "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(gtk_application_, "shutdown", G_CALLBACK(on_shutdown), this);
    // GLib delivers these signals on the main loop rather than inside a signal handler, so
    // quitting there is an ordinary call. G_SOURCE_CONTINUE keeps each source, so a repeated
    // signal asks to quit again.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_terminate_signal, this);
    // Our switches are ours; GApplication sees none of them.
    char* args[] = {program_name_.data(), nullptr};
    const int status = g_application_run(G_APPLICATION(gtk_application_), 1, args);
    // Reached only after shutdown has run, so the windows are gone and their state is written
    // before the next instance starts.
    if (restart_) start_again(G_APPLICATION(gtk_application_), arguments_);
    // A status set by exit() or by a failed setup wins over the loop's own. Zero counts as none
    // set, so exit(0) returns whatever g_application_run returned.
    return exit_status_ ? exit_status_ : status;
}

// In a unique application, activate fires on the first launch and again each time a later launch
// hands over. set_up_ separates the one setup from the second-launch notices.
void GtkHost::on_activate(GApplication*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    if (host->set_up_) {
        host->application_->on_second_launch();
        return;
    }
    host->set_up_ = true;
    // When setup fails, the status becomes 1 before quitting; on_shutdown then skips on_exit,
    // because the application never finished building.
    if (auto error = host->application_->setup()) {
        std::cerr << "[Kelo] Fatal error while building the application: " << error->message << std::endl;
        host->exit_status_ = 1;
        g_application_quit(G_APPLICATION(host->gtk_application_));
    }
}

// on_exit runs only when no nonzero status was recorded. Windows that closed earlier already
// recorded their state in their closing callback, so only the ones still open are captured here.
void GtkHost::on_shutdown(GApplication*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    if (host->exit_status_ == 0) host->application_->on_exit();
    for (const auto& [label, window] : host->windows_) host->remember_state(*window, host->options_.restore_flags);
    host->write_window_states();
    host->windows_.clear();
}

gboolean GtkHost::on_terminate_signal(gpointer self) {
    static_cast<GtkHost*>(self)->quit();
    return G_SOURCE_CONTINUE;
}

void GtkHost::quit() { g_application_quit(G_APPLICATION(gtk_application_)); }

void GtkHost::remember_state(const WebWindow& window, WindowStateFlags flags) {
    window_states_.update(window.label(), window.state(), flags);
}

void GtkHost::write_window_states() {
    if (options_.window_state_file.empty()) return;
    if (const auto error = window_states_.save()) std::cerr << "[Kelo] Could not save the window state: " << *error << '\n';
}

// Private browsing gets an ephemeral data manager that keeps nothing on disk; otherwise data and
// cache live under the configured folders. The context takes its own reference, so the local one
// is dropped at once.
void GtkHost::create_web_context() {
    const WebDataSettings& settings = options_.web_data;
    WebKitWebsiteDataManager* data =
        settings.private_browsing
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", options_.web_data_folder.c_str(),
                                              "base-cache-directory", options_.web_cache_folder.c_str(), nullptr);
    if (settings.proxy_url) {
        WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(settings.proxy_url->c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
        webkit_network_proxy_settings_free(proxy);
    }
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    register_local_content(web_context_);
    // The lookup names the window a view belongs to by scanning the open windows; a view of no
    // open window yields an empty label.
    steer_web_downloads(web_context_, application_->webview_downloads(), [this](WebKitWebView* view) {
        for (const auto& [label, window] : windows_)
            if (window->web_view() == view) return label;
        return std::string();
    });
    if (automation_) {
        // Allowed before the main loop first runs, or the driver never connects.
        webkit_web_context_set_automation_allowed(web_context_, TRUE);
        g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
}

void GtkHost::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "kelo");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), self);
}

WebKitWebView* GtkHost::on_automation_web_view(WebKitAutomationSession*, gpointer self) {
    // The driver drives the app as it is: its first browsing context is the main window.
    auto* host = static_cast<GtkHost*>(self);
    // Only the first request gets a view, and later ones get null. When no window labelled "kelo"
    // is open yet, the flag stays unset, so a later request can still receive it.
    if (host->automation_main_given_) return nullptr;
    auto* main = host->find("kelo");
    if (!main) return nullptr;
    host->automation_main_given_ = true;
    return main->web_view();
}

Status GtkHost::create_window(const WindowPlan& plan) {
    // A label that is already open is refused before anything is built. The callbacks below
    // capture this host, which owns each window.
    if (windows_.count(plan.label)) return Error{"a window labelled " + plan.label + " already exists"};
    WebWindowEvents events{
        .page_loaded = [this](const std::string& label, const std::string& url) {
            application_->on_page_loaded(label, url);
        },
        .close_requested = [this](const std::string& label) { return application_->on_close_requested(label); },
        .closing =
            [this](const std::string& label) {
                // State is recorded before erasing, because erasing destroys the window; a label
                // no longer in the map is ignored.
                const auto found = windows_.find(label);
                if (found == windows_.end()) return;
                remember_state(*found->second, options_.restore_flags);
                windows_.erase(found);
                std::erase(creation_order_, label);
            },
        .bridge_call =
            [this](const std::string& message, std::function<void(const std::string&)> answer) {
                // The caller is the window whose token the message carries, whichever channel it came by.
                const auto call = nlohmann::json::parse(message, nullptr, false);
                // Parsing without exceptions turns malformed text into a discarded value, which is
                // no object. For example {"window":"t1",...} from the window whose bridge_token is
                // "t1" gives that window's label and committed address. A missing, non-string or
                // unknown token gives empty ones, and the call still goes to the application.
                const auto token = call.is_object() ? call.find("window") : call.end();
                const WebWindow* caller = nullptr;
                if (token != call.end() && token->is_string())
                    for (const auto& [label, window] : windows_)
                        if (window->bridge_token() == token->get<std::string>()) caller = window.get();
                const std::string label = caller ? caller->label() : "";
                const std::string page = caller ? caller->committed_uri() : "";
                // The application's answer becomes one JSON text: {"error": message} on failure or
                // {"value": result} on success.
                application_->on_bridge_call(label, page, message, [answer](Result<nlohmann::json> result) {
                    const auto* error = std::get_if<Error>(&result);
                    const nlohmann::json reply = error ? nlohmann::json{{"error", error->message}}
                                                       : nlohmann::json{{"value", std::get<nlohmann::json>(result)}};
                    answer(reply.dump());
                });
            },
        .new_window = [this](const std::string& opener, const std::string& url) -> WebKitWebView* {
            // The application decides whether a popup opens and in which window; WebKit gets that
            // window's view, or null when no open window was named.
            const auto label = application_->on_new_window_request(opener, url);
            WebWindow* popup = label ? find(*label) : nullptr;
            return popup ? popup->web_view() : nullptr;
        },
    };
    // A plan that names an opener needs that window to be open still; its view is passed so the
    // new view is created related to it.
    WebWindow* opener = plan.opener ? find(*plan.opener) : nullptr;
    if (plan.opener && !opener) return Error{"the window that asked for it is gone"};
    auto window = std::make_unique<WebWindow>(gtk_application_, web_context_, opener ? opener->web_view() : nullptr,
                                              plan, automation_, std::move(events));
    // Saved state for this label, filtered by the restore flags, is applied before the window is
    // stored.
    window->apply_state(window_states_.restorable(plan.label, options_.restore_flags));
    // window_labels answers in creation order, which this list keeps apart from the map; closing
    // removes the label from both.
    creation_order_.push_back(plan.label);
    windows_.emplace(plan.label, std::move(window));
    return std::nullopt;
}

WebWindow* GtkHost::find(const std::string& label) const {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
}

bool GtkHost::has_window(const std::string& label) const { return find(label) != nullptr; }

std::vector<std::string> GtkHost::window_labels() const { return creation_order_; }

void GtkHost::show(const std::string& label) {
    if (auto* window = find(label)) window->show();
}

void GtkHost::hide(const std::string& label) {
    if (auto* window = find(label)) window->hide();
}

void GtkHost::focus(const std::string& label) {
    if (auto* window = find(label)) window->focus();
}

void GtkHost::unminimize(const std::string& label) {
    if (auto* window = find(label)) window->unminimize();
}

void GtkHost::set_fullscreen(const std::string& label, bool fullscreen) {
    if (auto* window = find(label)) window->set_fullscreen(fullscreen);
}

std::optional<bool> GtkHost::is_visible(const std::string& label) const {
    if (auto* window = find(label)) return window->visible();
    return std::nullopt;
}

std::optional<bool> GtkHost::is_minimized(const std::string& label) const {
    if (auto* window = find(label)) return window->minimized();
    return std::nullopt;
}

std::optional<bool> GtkHost::is_fullscreen(const std::string& label) const {
    if (auto* window = find(label)) return window->fullscreen();
    return std::nullopt;
}

Result<std::string> GtkHost::current_url(const std::string& label) const {
    auto* window = find(label);
    if (!window) return Error{"no window labelled " + label};
    const char* uri = webkit_web_view_get_uri(window->web_view());
    if (!uri) return Error{"the web view has no address yet"};
    return std::string(uri);
}

std::optional<WindowState> GtkHost::window_state(const std::string& label) const {
    if (auto* window = find(label)) return window->state();
    return std::nullopt;
}

void GtkHost::apply_window_state(const std::string& label, const WindowState& state) {
    if (auto* window = find(label)) window->apply_state(state);
}

std::optional<MonitorSize> GtkHost::primary_monitor() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor) return std::nullopt;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);  // already in logical pixels
    return MonitorSize{static_cast<double>(geometry.width), static_cast<double>(geometry.height)};
}

Status GtkHost::set_zoom(const std::string& label, double factor) {
    auto* window = find(label);
    if (!window) return Error{"no window labelled " + label};
    webkit_web_view_set_zoom_level(window->web_view(), factor);
    return std::nullopt;
}

Status GtkHost::reload(const std::string& label) {
    auto* window = find(label);
    if (!window) return Error{"no window labelled " + label};
    webkit_web_view_reload(window->web_view());
    return std::nullopt;
}

Status GtkHost::step_history(const std::string& label, int step) {
    auto* window = find(label);
    if (!window) return Error{"no window labelled " + label};
    step < 0 ? webkit_web_view_go_back(window->web_view()) : webkit_web_view_go_forward(window->web_view());
    return std::nullopt;
}

Status GtkHost::evaluate_script(const std::string& label, const std::string& script) {
    auto* window = find(label);
    if (!window) return Error{"no window labelled " + label};
    // Runs in the page's default world with no callback, so the script's result and any error are
    // dropped; the Status reports only a missing window.
    webkit_web_view_evaluate_javascript(window->web_view(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    return std::nullopt;
}

Status GtkHost::set_background_color(const std::string& label, const Rgb& color) {
    auto* window = find(label);
    if (!window) return Error{"no window labelled " + label};
    window->paint_background(color);
    return std::nullopt;
}

void GtkHost::set_dark(const std::string&, bool dark) {
    // GTK 3 keeps one preference for the whole app, and pages' prefers-color-scheme follows it.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

// An unknown label answers null, although the value read is app-wide and the same for every
// window.
std::optional<bool> GtkHost::is_dark(const std::string& label) const {
    if (!find(label)) return std::nullopt;
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
}

void GtkHost::request_close(const std::string& label) {
    if (auto* window = find(label)) gtk_window_close(window->window());
}

void GtkHost::start_dragging(const std::string& label) {
    auto* window = find(label);
    if (!window) return;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window->window())));
    // A move drag as if button 1 were pressed at the pointer's current position, read from the
    // default seat in root-window coordinates.
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    gtk_window_begin_move_drag(window->window(), 1, x, y, GDK_CURRENT_TIME);
}

void GtkHost::toggle_maximize(const std::string& label) {
    auto* window = find(label);
    if (!window) return;
    gtk_window_is_maximized(window->window()) ? gtk_window_unmaximize(window->window())
                                              : gtk_window_maximize(window->window());
}

void GtkHost::maximize(const std::string& label) {
    if (auto* window = find(label)) gtk_window_maximize(window->window());
}

void GtkHost::minimize(const std::string& label) {
    if (auto* window = find(label)) gtk_window_iconify(window->window());
}

void GtkHost::set_resizable(const std::string& label, bool resizable) {
    if (auto* window = find(label)) gtk_window_set_resizable(window->window(), resizable);
}

void GtkHost::print(const std::string& label) {
    auto* window = find(label);
    if (!window) return;
    WebKitPrintOperation* operation = webkit_print_operation_new(window->web_view());
    webkit_print_operation_run_dialog(operation, window->window());
    g_object_unref(operation);
}

void GtkHost::set_title(const std::string& label, const std::string& title) {
    if (auto* window = find(label)) gtk_window_set_title(window->window(), title.c_str());
}

void GtkHost::set_badge(const std::optional<std::string>& text) {
    // The launcher-entry signal: docks that know it show a count, or mark the app as wanting attention.
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(gtk_application_));
    if (!bus) return;
    gint64 count = 0;
    // Only digits count as a number. "3" shows a visible count of 3 and no urgency; text such as
    // "!" hides the count and marks the app urgent; no text clears both. g_ascii_strtoll clamps a
    // digit string too long for 64 bits to the largest value.
    const bool numeric = text && !text->empty() && text->find_first_not_of("0123456789") == std::string::npos;
    if (numeric) count = g_ascii_strtoll(text->c_str(), nullptr, 10);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(numeric));
    g_variant_builder_add(&properties, "{sv}", "urgent", g_variant_new_boolean(text && !numeric));
    const std::string app_uri = "application://" + options_.application_id + ".desktop";
    GError* error = nullptr;
    // With no destination the signal goes to every listener on the session bus.
    g_dbus_connection_emit_signal(bus, nullptr, "/org/kelo/LauncherEntry", "com.canonical.Unity.LauncherEntry",
                                  "Update", g_variant_new("(sa{sv})", app_uri.c_str(), &properties), &error);
    if (error) {
        std::cerr << "[Kelo] Failed to update the launcher badge: " << error->message << '\n';
        g_error_free(error);
    }
}

Status GtkHost::open_external(const std::string& url) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
    // When GLib fails without an error, a message naming the URL is returned instead.
    Error failure{error ? error->message : "no application opens " + url};
    g_clear_error(&error);
    return failure;
}

namespace {

// A reveal in flight: when the file manager cannot show the file, its folder opens instead.
struct PendingReveal {
    GtkHost* host;
    std::filesystem::path folder;
    std::function<void(Status)> done;

    // g_filename_to_uri accepts only absolute paths. A relative file such as notes/a.txt, whose
    // folder is notes, ends in the not-a-local-file error.
    void open_folder() {
        g_autofree char* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
        done(uri ? host->open_external(uri) : Status(Error{"not a local file: " + folder.string()}));
    }
};

}  // namespace

void GtkHost::cookies_for_url(const std::string& url, std::function<void(Result<std::vector<Cookie>>)> done) {
    get_cookies_for_url(web_context_, url, std::move(done));
}

void GtkHost::all_cookies(std::function<void(Result<std::vector<Cookie>>)> done) {
    get_all_cookies(web_context_, std::move(done));
}

// Asks the file manager over D-Bus to show the file selected, with an empty startup id and a
// five-second limit. Any failed call, such as no file manager on the bus, falls back to opening
// the folder.
void GtkHost::reveal_file(const std::filesystem::path& file, std::function<void(Status)> done) {
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(gtk_application_));
    g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    auto* pending = new PendingReveal{this, file.parent_path(), std::move(done)};
    // With no bus or no URI the folder opens at once and the pending reveal is freed here;
    // otherwise the reply callback owns it.
    if (!bus || !uri) {
        pending->open_folder();
        delete pending;
        return;
    }
    const char* items[] = {uri, nullptr};
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Owned from here, so it is freed on either branch once done has run.
            std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
            GError* error = nullptr;
            if (GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
                g_variant_unref(answer);
                pending->done(std::nullopt);
            } else {
                g_error_free(error);
                pending->open_folder();
            }
        },
        pending);
}

// Records every open window with the given flags, not the restore flags, then writes the file as
// shutdown does.
void GtkHost::save_window_state(WindowStateFlags flags) {
    for (const auto& [label, window] : windows_) remember_state(*window, flags);
    write_window_states();
}

void GtkHost::exit(int status) {
    exit_status_ = status;
    quit();
}

void GtkHost::connect_notifications(NotificationEvents events, std::function<void(bool)> ready) {
    notifications_.connect(g_application_get_dbus_connection(G_APPLICATION(gtk_application_)), options_.product_name,
                           options_.application_id, std::move(events), std::move(ready));
}

void GtkHost::show_notification(const DesktopNotification& notification,
                                std::function<void(Result<std::uint32_t>)> shown) {
    notifications_.show(notification, std::move(shown));
}

void GtkHost::withdraw_notification(std::uint32_t number) { notifications_.withdraw(number); }

// g_get_language_names lists the locale from most to least specific and ends with C. For
// LANG=de_DE.UTF-8 it gives de_DE.UTF-8, de_DE, de.UTF-8, de, C, and the first four are kept.
std::vector<std::string> GtkHost::preferred_languages() const {
    std::vector<std::string> languages;
    for (const char* const* name = g_get_language_names(); *name; ++name) {
        // The C locale names no language.
        const std::string_view locale = *name;
        // Cutting at the dot before comparing also drops C.UTF-8.
        const std::string_view base = locale.substr(0, locale.find('.'));
        if (base != "C" && base != "POSIX") languages.emplace_back(locale);
    }
    return languages;
}

std::optional<TrayImage> GtkHost::load_tray_image(const std::string& path) { return tray_image_from_file(path); }

std::optional<TrayImage> GtkHost::default_window_icon() const { return default_window_tray_image(); }

Status GtkHost::create_tray(const TrayPlan& plan, TrayEvents events) {
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(gtk_application_));
    GError* error = nullptr;
    // A connection is fetched only when the application has none; this local reference is dropped
    // when the function returns.
    g_autoptr(GDBusConnection) own_bus = bus ? nullptr : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus && !own_bus) {
        Error failure{std::string("no session bus for the tray icon: ") + (error ? error->message : "unknown error")};
        g_clear_error(&error);
        return failure;
    }
    auto item = std::make_unique<StatusNotifierItem>(bus ? bus : own_bus, options_.application_id, plan,
                                                     std::move(events));
    // A failed start leaves any previous tray in place; a successful one replaces it.
    if (auto failure = item->start()) return failure;
    tray_ = std::move(item);
    return std::nullopt;
}

void GtkHost::remove_tray(const std::string& id) {
    if (tray_ && tray_->id() == id) tray_.reset();
}

Status GtkHost::start_global_shortcuts(std::function<void(const Shortcut&)> pressed) {
    // Works only on an X11 display; elsewhere start reports an error.
    return global_shortcuts_.start(std::move(pressed));
}

Status GtkHost::bind_global_shortcut(const Shortcut& shortcut) { return global_shortcuts_.bind(shortcut); }

Status GtkHost::set_app_menu(const std::vector<Submenu>& menu, MenuEvents events) {
    // Each call builds a new menu bar in place of the last. Its callback turns off the menu bar of
    // every window open when it runs.
    menu_bar_ = std::make_unique<AppMenuBar>(gtk_application_, menu, std::move(events), [this] {
        for (const auto& [label, window] : windows_) window->show_menu_bar(false);
    });
    return std::nullopt;
}

bool GtkHost::has_keyboard_focus(const std::string& label) const {
    auto* window = find(label);
    return window && gtk_window_is_active(window->window());
}

Status GtkHost::navigate(const std::string& label, const std::string& url) {
    auto* window = find(label);
    if (!window) return Error{"no window labelled " + label};
    webkit_web_view_load_uri(window->web_view(), url.c_str());
    return std::nullopt;
}

Status GtkHost::copy_to_clipboard(const std::string& text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return Error{"no clipboard"};
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    return std::nullopt;
}

std::optional<bool> GtkHost::is_always_on_top(const std::string& label) const {
    if (auto* window = find(label)) return window->keep_above();
    return std::nullopt;
}

Status GtkHost::set_always_on_top(const std::string& label, bool on_top) {
    auto* window = find(label);
    if (!window) return Error{"no window labelled " + label};
    window->set_keep_above(on_top);
    return std::nullopt;
}

void GtkHost::run_editing_command(const std::string& label, EditingCommand command) {
    auto* window = find(label);
    if (!window) return;
    // Undo is the initial value, so the name is never null even for a command the switch does not
    // list.
    const char* name = WEBKIT_EDITING_COMMAND_UNDO;
    switch (command) {
        case EditingCommand::undo: name = WEBKIT_EDITING_COMMAND_UNDO; break;
        case EditingCommand::redo: name = WEBKIT_EDITING_COMMAND_REDO; break;
        case EditingCommand::cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
        case EditingCommand::copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
        case EditingCommand::paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
        case EditingCommand::select_all: name = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
    }
    webkit_web_view_execute_editing_command(window->web_view(), name);
}

void GtkHost::clear_browsing_data(const std::string& label, std::function<void(Status)> done) {
    auto* window = find(label);
    // An unknown label calls done at once with an error; otherwise done moves to the heap and the
    // completion callback frees it.
    if (!window) return done(Error{"no window labelled " + label});
    WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(window->web_view());
    auto* pending = new std::function<void(Status)>(std::move(done));
    webkit_website_data_manager_clear(
        data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(Status)>> done(static_cast<std::function<void(Status)>*>(data));
            GError* error = nullptr;
            if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error))
                return (*done)(std::nullopt);
            Error failure{error ? error->message : "the data could not be cleared"};
            g_clear_error(&error);
            (*done)(failure);
        },
        pending);
}

void GtkHost::restart() {
    // run reads the flag after the loop ends, and start_again launches the next instance.
    restart_ = true;
    quit();
}

void GtkHost::show_about(const std::string& name, const std::string& parent) {
    // An empty or unknown parent leaves the dialog without a transient parent; any response,
    // closing included, destroys it.
    WebWindow* owner = parent.empty() ? nullptr : find(parent);
    GtkWidget* dialog = gtk_about_dialog_new();
    gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(dialog), name.c_str());
    if (owner) gtk_window_set_transient_for(GTK_WINDOW(dialog), owner->window());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void GtkHost::post(std::function<void()> work) { post_to_main(std::move(work)); }

void GtkHost::run_after(std::chrono::milliseconds delay, std::function<void()> work) {
    run_on_main_after(delay, std::move(work));
}

}  // namespace platform
}  // namespace kelo
