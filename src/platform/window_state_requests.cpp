/*
 * Keeps window-manager requests pending until a window-state event shows the asked flag in the
 * wanted position, or until a five-second timer ends them with their refusal text. A request's
 * timer starts once the window is mapped, and the timer holds a raw pointer to the request, which
 * the list owns. finish is the only place a request leaves the list: it unlinks it, cancels its
 * timer and only then calls its callback, so the callback may add new requests. The destructor
 * answers every remaining request with an error.
 */
#include "platform/window_state_requests.h"

#include <algorithm>

namespace kelo::platform {

namespace {

// A window manager that acts answers within a frame or two; this is for one that never will.
constexpr guint kBoundSeconds = 5;

}  // namespace

WindowStateRequests::~WindowStateRequests() {
    while (!requests_.empty()) finish(requests_.begin(), Error{"The window was closed"});
}

void WindowStateRequests::await(GdkWindowState flag, bool wanted, std::string refusal,
                                std::function<void(Status)> done) {
    auto request = std::make_unique<Request>(Request{this, flag, wanted, std::move(refusal), std::move(done)});
    // Before the window is mapped no timer runs; window_mapped starts it later.
    if (mapped_) start_bound(*request);
    requests_.push_back(std::move(request));
}

void WindowStateRequests::window_mapped() {
    mapped_ = true;
    for (const auto& request : requests_)
        if (!request->bound) start_bound(*request);
}

void WindowStateRequests::start_bound(Request& request) {
    request.bound = g_timeout_add_seconds(kBoundSeconds, on_bound, &request);
}

void WindowStateRequests::changed(GdkWindowState state) {
    for (auto it = requests_.begin(); it != requests_.end();) {
        // Taken before finish erases the current element, which would invalidate `it`.
        const auto next = std::next(it);
        // A request already met when it was awaited waits for the next event; for flag maximized
        // with wanted false, a state without that bit answers it with {}.
        if (static_cast<bool>(state & (*it)->flag) == (*it)->wanted) finish(it, {});
        it = next;
    }
}

bool WindowStateRequests::pending(GdkWindowState flag) const {
    return std::any_of(requests_.begin(), requests_.end(), [flag](const auto& request) { return request->flag & flag; });
}

gboolean WindowStateRequests::on_bound(gpointer data) {
    auto* request = static_cast<Request*>(data);
    request->bound = 0;  // this source ends as we return
    auto& requests = request->owner->requests_;
    // Finishes the request only if the list still holds it.
    const auto found = std::find_if(requests.begin(), requests.end(),
                                    [request](const auto& held) { return held.get() == request; });
    if (found != requests.end()) request->owner->finish(found, Error{request->refusal});
    return G_SOURCE_REMOVE;
}

void WindowStateRequests::finish(std::list<std::unique_ptr<Request>>::iterator request, Status status) {
    std::unique_ptr<Request> held = std::move(*request);
    requests_.erase(request);
    // Zero here means the timer already fired, so its source is not removed a second time.
    if (held->bound) g_source_remove(held->bound);
    if (held->done) held->done(status);
}

}  // namespace kelo::platform
