#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/desktop/desktop.h"
#include "app/notification/notification_icons.h"
#include "app/notification/recent_notifications.h"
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
// plainly, without clicks, with the page's icon. The route follows whichever server is there.
// Main thread only.
class Notifications {
public:
    using Answer = std::function<void(Result<nlohmann::json>)>;
    // Notifications raised before the server's first answer wait for it, up to this many.
    static constexpr std::size_t kWaitingLimit = 64;

    Notifications(Desktop desktop, const AppState& state,
                  RecentNotifications::Clock clock = std::chrono::steady_clock::now)
        : desktop_(desktop), icons_(desktop, state), recent_(std::move(clock)) {}

    // Once, at setup.
    void install();

    // The commands, from the window `label`; `answer` is called once, now or later.
    void send(const std::string& label, const NotificationParams& params, Answer answer);
    void close(const std::string& label, const std::string& id, Answer answer);

private:
    // Ours on the server, by window label and id ("kelo|kelo-1-abc").
    struct Delivery {
        std::vector<std::uint32_t> numbers;
        int waiting = 0;      // sent, number not known yet
        int withdrawals = 0;  // so an answer that arrives after a withdrawal is withdrawn too
    };
    struct Waiting {
        std::string label;
        NotificationParams params;
        Answer answer;
    };

    void server_changed(std::optional<NotificationServer> server);
    void show_plainly(const std::string& label, const NotificationParams& params, Answer answer);
    // The body as this server reads it.
    std::string body_for_server(const std::string& body) const;
    void deliver(const std::string& identifier, const NotificationParams& params);
    void withdraw(const std::string& identifier);
    void clicked(std::uint32_t number);
    void forget(std::uint32_t number);
    void drop_if_done(const std::string& identifier);

    const Desktop desktop_;
    NotificationIcons icons_;
    RecentNotifications recent_;
    // Outer: whether the server has answered yet; inner: whether there is one.
    std::optional<std::optional<NotificationServer>> server_;
    // Counts the servers seen: a number that a server gone since hands out means nothing now.
    unsigned server_generation_ = 0;
    std::vector<Waiting> waiting_;
    std::map<std::string, Delivery> deliveries_;
    std::map<std::uint32_t, std::string> identifiers_;
};

}  // namespace kelo
