#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/notification/recent_notifications.h"
#include "app/desktop/desktop.h"
#include "util/error.h"

namespace kelo {

// What a page asks to show; its `silent` is accepted and not used.
struct NotificationParams {
    std::string id;
    std::string title;
    std::string body;
    std::string icon;
};

// The pages' notifications as desktop ones. When the desktop's server reports clicks, each
// is tied to its window and id, so that a click brings that window forward and tells its page,
// and one message raised by several windows at once is shown once. Otherwise they are shown
// plainly, without clicks.
class Notifications {
public:
    using Answer = std::function<void(Result<nlohmann::json>)>;

    explicit Notifications(Desktop desktop, RecentNotifications::Clock clock = std::chrono::steady_clock::now)
        : desktop_(desktop), recent_(std::move(clock)) {}

    // Once, at setup, on the main thread.
    void install();
    bool clicks_reported() const { return native_ready_.load(std::memory_order_acquire); }

    // The commands, from the window `label`; `answer` is called once, now or later.
    void send(const std::string& label, const NotificationParams& params, Answer answer);
    void close(const std::string& label, const std::string& id, Answer answer);

private:
    // Ours on the server, by window label and id ("kelo|kelo-1-abc"). Main thread only.
    struct Delivery {
        std::vector<std::uint32_t> numbers;
        int waiting = 0;      // sent, number not known yet
        int withdrawals = 0;  // so an answer that arrives after a withdrawal is withdrawn too
    };

    void deliver(const std::string& identifier, const NotificationParams& params);
    void withdraw(const std::string& identifier);
    void clicked(std::uint32_t number);
    void forget(std::uint32_t number);
    void drop_if_done(const std::string& identifier);

    const Desktop desktop_;
    std::atomic<bool> native_ready_{false};
    RecentNotifications recent_;
    std::map<std::string, Delivery> deliveries_;
    std::map<std::uint32_t, std::string> identifiers_;
};

}  // namespace kelo
