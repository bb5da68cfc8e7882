#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "util/error.h"

namespace kelo::platform {

// Asks of the window manager that it may ignore (sway leaves a floating window as it is when asked to
// maximize it): each is answered once the window's state shows it done, or with an error once a bound has
// passed without that. While one is pending the window's size is no longer its normal one, or soon will not
// be: the resize may come before the state change.
class WindowStateRequests {
public:
    WindowStateRequests() = default;
    ~WindowStateRequests();
    WindowStateRequests(const WindowStateRequests&) = delete;
    WindowStateRequests& operator=(const WindowStateRequests&) = delete;

    // `done` (may be empty) gets {} once `flag` is set as `wanted`, or `refusal` as an error when it is not
    // in time.
    void await(GdkWindowState flag, bool wanted, std::string refusal, std::function<void(Status)> done);
    // Every window-state event's new state.
    void changed(GdkWindowState state);
    // A window not yet on screen gets its answer once it is: the bound runs from then on.
    void window_mapped();
    bool pending(GdkWindowState flag) const;

private:
    struct Request {
        WindowStateRequests* owner;
        GdkWindowState flag;
        bool wanted;
        std::string refusal;
        std::function<void(Status)> done;
        guint bound = 0;
    };
    static gboolean on_bound(gpointer request);
    void finish(std::list<std::unique_ptr<Request>>::iterator request, Status status);
    void start_bound(Request& request);

    std::list<std::unique_ptr<Request>> requests_;
    bool mapped_ = false;
};

}  // namespace kelo::platform
