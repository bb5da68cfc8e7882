/*
 * Routes page notifications to the desktop notification service. Sends queue, up to a limit, until
 * the server's first answer. Then they either go out plainly with a fetched icon, or, when clicks
 * are reported, pass a duplicate check and are delivered under a "label|id" key. Each delivery
 * keeps its server numbers and a count of shows in flight, and `identifiers_` maps every number
 * back to its key so that clicks and closes find it. A server change clears all numbers and bumps
 * a generation, so late answers from the old server are ignored.
 */
#include "app/notification/notifications.h"

#include <utility>

#include "app/notification/notification_id.h"
#include "util/log.h"
#include "util/page_call.h"

namespace kelo {

namespace {

// nlohmann::json keeps members sorted by name, which is the order pages expect here.
nlohmann::json outcome(bool native_click, bool suppressed) {
    return {{"nativeClick", native_click}, {"suppressed", suppressed}};
}

// Page text as plain text in a body that the server reads as markup.
std::string escape_markup(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            // Each character is escaped alone, so an entity already in the page text, such as
            // "&lt;", becomes "&amp;lt;" and shows literally.
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

void Notifications::install() {
    NotificationEvents events{
        .clicked = [this](std::uint32_t number) { clicked(number); },
        .closed = [this](std::uint32_t number) { forget(number); },
    };
    desktop_.services.connect_notifications(std::move(events), [this](std::optional<NotificationServer> server) {
        server_changed(server);
    });
}

void Notifications::server_changed(std::optional<NotificationServer> server) {
    // The numbers of another server's notifications mean nothing to this one.
    identifiers_.clear();
    for (auto& [identifier, delivery] : deliveries_) delivery.numbers.clear();
    // Deliveries with a show still in flight are kept so their callbacks find an entry; the
    // generation check then discards those answers.
    std::erase_if(deliveries_, [](const auto& entry) { return entry.second.waiting == 0; });
    ++server_generation_;
    server_ = server;
    // The queue is emptied before replay. Now that `server_` is set, each replayed send takes a
    // route instead of queuing again.
    for (Waiting& waiting : std::exchange(waiting_, {})) send(waiting.label, waiting.params, std::move(waiting.answer));
}

std::string Notifications::body_for_server(const std::string& body) const {
    // The body is escaped only when the server has answered, exists, and reads bodies as markup.
    return server_ && *server_ && (*server_)->body_markup ? escape_markup(body) : body;
}

void Notifications::send(const std::string& label, const NotificationParams& params, Answer answer) {
    // Validating first means an invalid id never queues and never reaches the server.
    if (auto valid = validate_notification_id(params.id); !valid.ok()) return answer(valid.error());
    if (!server_) {
        // Which route it takes, and whether a click comes back, depends on the server's answer.
        if (waiting_.size() >= kWaitingLimit)
            return answer(Error{"Failed to show notification: the notification server has not answered yet"});
        waiting_.push_back({label, params, std::move(answer)});
        return;
    }
    // No server at all, or one without click reports, takes the plain route.
    if (!*server_ || !(*server_)->clicks) return show_plainly(label, params, std::move(answer));
    // The same title and body from another window within the last second is answered as
    // suppressed, and nothing is shown.
    if (!recent_.admit(params.title, params.body, label)) return answer(outcome(false, true));
    // The page is answered at once with `nativeClick` true, before the show is known. A later
    // failure is only logged.
    desktop_.loop.post([this, identifier = label + "|" + params.id, params] { deliver(identifier, params); });
    answer(outcome(true, false));
}

void Notifications::show_plainly(const std::string& label, const NotificationParams& params, Answer answer) {
    // Nothing to route back, so nothing to remember.
    auto show = [this, params, answer = std::move(answer)](std::optional<std::filesystem::path> icon) {
        // No icon file is sent as an empty path.
        const DesktopNotification plain{
            .title = params.title, .body = body_for_server(params.body), .icon = icon.value_or("")};
        desktop_.services.show_notification(plain, [answer](Result<std::uint32_t> shown) {
            if (!shown.ok()) return answer(Error{"Failed to show notification: " + shown.error().message});
            answer(outcome(false, false));
        });
    };
    // The fetch calls `show` back on the main thread, so the page's answer comes later.
    icons_.fetch(label, params.icon, std::move(show));
}

void Notifications::close(const std::string& label, const std::string& id, Answer answer) {
    if (auto valid = validate_notification_id(id); !valid.ok()) return answer(valid.error());
    // The page is answered null at once. An identifier with no delivery makes the withdrawal do
    // nothing.
    desktop_.loop.post([this, identifier = label + "|" + id] { withdraw(identifier); });
    answer(nlohmann::json(nullptr));
}

void Notifications::deliver(const std::string& identifier, const NotificationParams& params) {
    Delivery& delivery = deliveries_[identifier];
    ++delivery.waiting;
    // This is a snapshot of the withdrawals. A close that arrives before the server answers raises
    // the count, so the number handed back is withdrawn.
    const int withdrawals = delivery.withdrawals;
    const DesktopNotification notification{
        .title = params.title, .body = body_for_server(params.body), .clickable = true};
    const unsigned generation = server_generation_;
    desktop_.services.show_notification(notification, [this, identifier, withdrawals,
                                                       generation](Result<std::uint32_t> shown) {
        // A `waiting` count above zero keeps this entry from being erased, so this finds the same
        // entry that `deliver` counted.
        Delivery& delivery = deliveries_[identifier];
        --delivery.waiting;
        if (!shown.ok()) {
            // The page already has its answer.
            log_line("Failed to show notification: " + shown.error().message);
        } else if (generation != server_generation_) {
            // Shown by a server that has gone since.
        } else if (const std::uint32_t number = shown.value(); delivery.withdrawals != withdrawals) {
            // The page closed it while the server was still showing it.
            desktop_.services.withdraw_notification(number);
        } else {
            forget(number);  // a server that restarted may hand out a number again
            // The entry is looked up again because `forget` may have erased this very entry,
            // leaving `delivery` dangling.
            deliveries_[identifier].numbers.push_back(number);
            identifiers_[number] = identifier;
        }
        // A failed or discarded show can leave the entry with no numbers and nothing in flight.
        drop_if_done(identifier);
    });
}

void Notifications::withdraw(const std::string& identifier) {
    const auto found = deliveries_.find(identifier);
    if (found == deliveries_.end()) return;
    ++found->second.withdrawals;
    // Mappings are removed before the server is told, so a closed event for these numbers finds
    // nothing to forget.
    const std::vector<std::uint32_t> numbers = std::exchange(found->second.numbers, {});
    for (const std::uint32_t number : numbers) identifiers_.erase(number);
    drop_if_done(identifier);
    for (const std::uint32_t number : numbers) desktop_.services.withdraw_notification(number);
}

void Notifications::clicked(std::uint32_t number) {
    const auto found = identifiers_.find(number);
    if (found == identifiers_.end()) return;  // another app's, or already withdrawn
    const std::string identifier = found->second;
    forget(number);
    desktop_.services.withdraw_notification(number);

    // Ids never hold '|', so the last bar splits correctly: "main|w|a1" gives label "main|w" and
    // id "a1".
    const auto bar = identifier.rfind('|');
    if (bar == std::string::npos) return;
    const std::string label = identifier.substr(0, bar);
    const std::string id = identifier.substr(bar + 1);
    // The window may have closed since the notification was shown.
    if (!validate_notification_id(id).ok() || !desktop_.windows.has_window(label)) return;
    desktop_.windows.unminimize(label);
    desktop_.windows.show(label);
    desktop_.windows.focus(label);
    (void)desktop_.web_views.evaluate_script(label, page_call("window.__keloNotificationClick?.", {id}));
}

void Notifications::forget(std::uint32_t number) {
    const auto found = identifiers_.find(number);
    if (found == identifiers_.end()) return;
    const std::string identifier = found->second;
    identifiers_.erase(found);
    std::erase(deliveries_[identifier].numbers, number);
    drop_if_done(identifier);
}

void Notifications::drop_if_done(const std::string& identifier) {
    const auto found = deliveries_.find(identifier);
    // An entry goes only when nothing is shown and nothing is still in flight.
    if (found != deliveries_.end() && found->second.numbers.empty() && found->second.waiting == 0)
        deliveries_.erase(found);
}

}  // namespace kelo
