/*
 * Settles the engine's permission requests from remembered answers and queues the rest, one ask
 * shown at a time. Each call returns its settlements for the caller to deliver. Answering the
 * front ask stores the answer first, then rescans the queue for asks that the answer now covers.
 */
#include "app/consent/permission_queue.h"

#include <algorithm>

#include "util/log.h"

namespace kelo {

// Every request joined to the ask gets the same verdict, in the order the requests joined.
void PermissionQueue::settle(const Waiting& waiting, bool allow, std::vector<Settlement>& out) {
    for (RequestId request : waiting.requests) out.push_back({request, allow});
}

std::vector<PermissionQueue::Settlement> PermissionQueue::add(RequestId request, PermissionAsk ask) {
    if (const auto known = answers_.decide(ask)) return {{request, *known}};
    const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                   [&ask](const Waiting& waiting) { return waiting.ask == ask; });
    if (same != waiting_.end()) {
        // Once sixteen requests share one waiting ask, the seventeenth is refused instead of
        // stored.
        if (same->requests.size() >= kMaxJoined) return {{request, false}};
        same->requests.push_back(request);
        return {};
    }
    // With eight distinct asks waiting, a ninth is refused at once instead of queued.
    if (waiting_.size() >= kMaxAsks) return {{request, false}};
    waiting_.push_back({std::move(ask), {request}});
    return {};
}

std::vector<PermissionQueue::Settlement> PermissionQueue::answer(bool allow) {
    std::vector<Settlement> settled;
    if (waiting_.empty()) return settled;
    Waiting front = std::move(waiting_.front());
    waiting_.pop_front();
    // Kept for this run even when the file cannot be written; the user is told in the log.
    if (const Status saved = answers_.remember(front.ask, allow); !saved.ok())
        log_line("Could not save the site permissions: " + saved.error().message);
    settle(front, allow, settled);
    // Denying camera for an origin also settles a waiting camera-and-microphone ask of that origin
    // and within, since decide denies when any kind was denied.
    const auto more = settle_decided();
    settled.insert(settled.end(), more.begin(), more.end());
    return settled;
}

std::vector<PermissionQueue::Settlement> PermissionQueue::drop_all() {
    std::vector<Settlement> settled;
    for (const Waiting& waiting : waiting_) settle(waiting, false, settled);
    waiting_.clear();
    return settled;
}

std::vector<PermissionQueue::Settlement> PermissionQueue::settle_decided() {
    std::vector<Settlement> settled;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (const auto known = answers_.decide(it->ask)) {
            settle(*it, *known, settled);
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    return settled;
}

}  // namespace kelo
