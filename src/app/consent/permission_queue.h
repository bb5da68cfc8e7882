#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "app/consent/permission_answers.h"

namespace kelo {

// The engine's requests of one window, waiting for the user one ask at a time. A page that asks again while
// its ask waits joins it; one that keeps asking new things fills the queue and is refused beyond it.
class PermissionQueue {
public:
    using RequestId = std::uint64_t;
    struct Settlement {
        RequestId request;
        bool allow;
        friend bool operator==(const Settlement&, const Settlement&) = default;
    };

    explicit PermissionQueue(PermissionAnswers& answers) : answers_(answers) {}

    // A new request: settled at once when the user answered it before or there is no room, else queued.
    std::vector<Settlement> add(RequestId request, PermissionAsk ask);
    // The ask the user sees; none when nothing waits.
    const PermissionAsk* showing() const { return waiting_.empty() ? nullptr : &waiting_.front().ask; }
    // The user's answer to the ask on show, remembered; it settles that ask and any the answer now covers.
    std::vector<Settlement> answer(bool allow);
    // The page went away: everything waiting is refused.
    std::vector<Settlement> drop_all();
    // Other answers may cover what waits (another window's, or ones forgotten and given again).
    std::vector<Settlement> settle_decided();

    static constexpr std::size_t kMaxAsks = 8;
    static constexpr std::size_t kMaxJoined = 16;

private:
    struct Waiting {
        PermissionAsk ask;
        std::vector<RequestId> requests;
    };
    static void settle(const Waiting& waiting, bool allow, std::vector<Settlement>& out);

    PermissionAnswers& answers_;
    std::deque<Waiting> waiting_;
};

}  // namespace kelo
