#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/host.h"
#include "app/desktop/main_loop.h"
#include "platform/desktop_services.h"
#include "platform/status_area.h"
#include "platform/web_context.h"
#include "platform/window_table.h"

namespace kelo::platform {

// The app's life as a GtkApplication: single-instance uniqueness on the session bus, start-up,
// second launches, the main loop, orderly exit on request or signal, and starting again.
class ApplicationLifecycle final : public DesktopHost, public MainLoop {
public:
    ApplicationLifecycle(int argc, char** argv, HostOptions options);
    ApplicationLifecycle(const ApplicationLifecycle&) = delete;
    ApplicationLifecycle& operator=(const ApplicationLifecycle&) = delete;

    Desktop desktop() override { return {windows_, windows_, services_, status_area_, *this}; }
    int run(DesktopEvents& events) override;

    void post(std::function<void()> work) override;
    void run_after(std::chrono::milliseconds delay, std::function<void()> work) override;
    void exit(int status) override;
    void restart() override;

private:
    static void on_startup(GApplication*, gpointer self);
    static void on_activate(GApplication*, gpointer self);
    static void on_shutdown(GApplication*, gpointer self);
    static gboolean on_terminate_signal(gpointer self);
    void quit();

    struct Unref {
        void operator()(gpointer object) const { g_object_unref(object); }
    };

    const HostOptions options_;
    std::string program_name_;
    std::vector<std::string> arguments_;  // as started, for a restart
    bool service_;                        // started by the session bus
    // Goes last: the windows and the web context go first.
    std::unique_ptr<GtkApplication, Unref> application_;
    WebContext web_context_;
    WindowTable windows_;
    GtkDesktopServices services_;
    GtkStatusArea status_area_;
    DesktopEvents* events_ = nullptr;
    bool set_up_ = false;
    int exit_status_ = 0;
    bool restart_ = false;
};

}  // namespace kelo::platform
