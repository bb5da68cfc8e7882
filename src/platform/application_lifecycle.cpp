#include "platform/application_lifecycle.h"

#include <glib-unix.h>

#include <csignal>
#include <cstring>

#include "app/window/window_labels.h"
#include "platform/app_icon.h"
#include "platform/drawing_mode.h"
#include "platform/launch_token.h"
#include "platform/main_loop.h"
#include "util/log.h"
#include "util/startup_trace.h"

namespace kelo {

std::unique_ptr<DesktopHost> create_desktop_host(int argc, char** argv, HostOptions options) {
    return std::make_unique<platform::ApplicationLifecycle>(argc, argv, std::move(options));
}

namespace platform {

namespace {

bool asks_for_automation(int argc, char** argv) {
#ifdef KELO_AUTOMATION
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0) return true;
#else
    (void)argc, (void)argv;
#endif
    return false;
}

// The switch a D-Bus service file starts the app with, for a launcher's Activate that follows.
constexpr const char* kServiceSwitch = "--gapplication-service";

bool started_as_service(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kServiceSwitch) == 0) return true;
    return false;
}

// A restart is the user's own start: the bus started the app once, and waits for it no more.
std::vector<std::string> arguments_for_restart(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        if (i == 0 || std::strcmp(argv[i], kServiceSwitch) != 0) arguments.emplace_back(argv[i]);
    return arguments;
}

GtkApplication* make_application(const HostOptions& options, bool automation) {
    const char* id = g_application_id_is_valid(options.application_id.c_str()) ? options.application_id.c_str() : nullptr;
    if (!id) log_line("Not a valid application id, so no single instance: " + options.application_id);
    // A driven instance must be its own process, never handed to one already running.
    const bool unique = options.single_instance && id && !automation;
    GtkApplication* application =
        application_passing_launch_token(id, unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE);
    // Desktops match windows to the installed entry, named after the identifier, by these.
    if (id) g_set_prgname(id);
    g_set_application_name(options.product_name.c_str());
    // The program's own image, once decoded, takes the windows over from the installed icon's name, which
    // stays for a program built without an image of its own.
    if (id) gtk_window_set_default_icon_name(id);
    use_app_icon_soon(options.icon);
    return application;
}

// Run once this instance has ended: the name on the bus is given up first, or the new
// instance would find it taken and hand its launch over to this one.
void start_again(GApplication* application, const std::vector<std::string>& arguments) {
    const char* id = g_application_get_application_id(application);
    // The shared session connection, the one the application's name is held on.
    g_autoptr(GDBusConnection) bus = id ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    if (bus) {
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
    // The new instance makes its own choice of drawing mode, from the user's environment.
    g_auto(GStrv) environment = environment_for_programs();
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), environment, G_SPAWN_FILE_AND_ARGV_ZERO, nullptr, nullptr, nullptr,
                       &error)) {
        log_line(std::string("Failed to start again: ") + error->message);
        g_error_free(error);
    }
}

}  // namespace

ApplicationLifecycle::ApplicationLifecycle(int argc, char** argv, HostOptions options)
    : options_(std::move(options)),
      program_name_(argc > 0 ? argv[0] : "kelo"),
      arguments_(arguments_for_restart(argc, argv)),
      service_(started_as_service(argc, argv)),
      application_(make_application(options_, asks_for_automation(argc, argv))),
      web_context_(options_, asks_for_automation(argc, argv)),
      windows_(application_.get(), web_context_, options_),
      services_(application_.get(), options_, windows_),
      status_area_(application_.get(), options_.application_id) {
    choose_drawing_mode();
}

int ApplicationLifecycle::run(DesktopEvents& events) {
    events_ = &events;
    windows_.report_to(events);
    g_signal_connect(application_.get(), "startup", G_CALLBACK(on_startup), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(application_.get(), "shutdown", G_CALLBACK(on_shutdown), this);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_terminate_signal, this);
    // Our switches are ours; GApplication sees only the bus's: started by it, the app waits for the launcher's
    // Activate and shows its window then.
    std::string service_switch = kServiceSwitch;
    char* args[] = {program_name_.data(), service_ ? service_switch.data() : nullptr, nullptr};
    const int status = g_application_run(G_APPLICATION(application_.get()), service_ ? 2 : 1, args);
    if (restart_) start_again(G_APPLICATION(application_.get()), arguments_);
    return exit_status_ ? exit_status_ : status;
}

void ApplicationLifecycle::on_startup(GApplication*, gpointer self) {
    // Only the first instance starts up: a second launch hands over and leaves without WebKit.
    trace_startup("toolkit started");
    drawing_mode_chosen();
    auto* life = static_cast<ApplicationLifecycle*>(self);
    WindowTable& windows = life->windows_;
    windows.follow_swipe_devices();
    life->web_context_.create(
        *life->events_, [&windows](WebKitWebView* view) { return windows.label_of(view); },
        [&windows] { return windows.web_view_of(kMainLabel); });
    trace_startup("web context made");
}

void ApplicationLifecycle::on_activate(GApplication*, gpointer self) {
    auto* life = static_cast<ApplicationLifecycle*>(self);
    if (life->set_up_) {
        life->events_->on_second_launch();
        return;
    }
    life->set_up_ = true;
    trace_startup("activated");
    if (auto set_up = life->events_->on_setup(); !set_up.ok()) {
        log_line("Fatal error while building the application: " + set_up.error().message);
        life->exit_status_ = 1;
        life->quit();
    }
    trace_startup("set up");
}

void ApplicationLifecycle::on_shutdown(GApplication*, gpointer self) {
    auto* life = static_cast<ApplicationLifecycle*>(self);
    if (life->exit_status_ == 0) life->events_->on_exit();
    life->windows_.close_all();
}

gboolean ApplicationLifecycle::on_terminate_signal(gpointer self) {
    static_cast<ApplicationLifecycle*>(self)->quit();
    return G_SOURCE_CONTINUE;
}

void ApplicationLifecycle::quit() { g_application_quit(G_APPLICATION(application_.get())); }

void ApplicationLifecycle::post(std::function<void()> work) { post_to_main(std::move(work)); }

void ApplicationLifecycle::run_after(std::chrono::milliseconds delay, std::function<void()> work) {
    run_on_main_after(delay, std::move(work));
}

void ApplicationLifecycle::exit(int status) {
    exit_status_ = status;
    quit();
}

void ApplicationLifecycle::restart() {
    restart_ = true;
    quit();
}

}  // namespace platform
}  // namespace kelo
