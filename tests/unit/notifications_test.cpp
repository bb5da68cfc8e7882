#include <gtest/gtest.h>

#include "app/config/config_parser.h"
#include "app/invoke/command_bridge.h"
#include "app/notification/notification_id.h"
#include "app/notification/recent_notifications.h"
#include "config_test_documents.h"
#include "memory_shell.h"

namespace kelo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kShown = R"({"nativeClick":true,"suppressed":false})";
constexpr const char* kSuppressed = R"({"nativeClick":false,"suppressed":true})";
constexpr const char* kPlain = R"({"nativeClick":false,"suppressed":false})";

TEST(NotificationId, LengthAndCharacters) {
    const std::string length = "Notification id must be 1-64 characters";
    const std::string characters = "Notification id must be alphanumeric, '-' or '_'";
    const struct {
        std::string id;
        std::string outcome;  // empty: accepted
    } cases[] = {
        {"kelo-1-abc_XYZ09", ""},
        {std::string(64, 'a'), ""},
        {std::string(65, 'a'), length},
        {"", length},
        {"a.b", characters},
        {"caf\xC3\xA9", characters},
        {"kelo|1", characters},
        {"a'b", characters},
        {"a b", characters},
        {std::string(65, '.'), length},  // the length is checked first
    };
    for (const auto& c : cases) {
        const Status status = validate_notification_id(c.id);
        EXPECT_EQ(status.ok() ? "" : status.error().message, c.outcome) << c.id;
    }
}

struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    RecentNotifications::Clock clock() {
        return [this] { return now; };
    }
};

TEST(RecentNotifications, SameMessageFromAnotherWindowWithinOneSecond) {
    FakeClock time;
    RecentNotifications recent(time.clock());
    EXPECT_TRUE(recent.admit("Mail", "From Ann", "kelo"));
    EXPECT_TRUE(recent.admit("Mail", "From Ann", "kelo"));  // the same window may repeat itself
    time.now += 999ms;
    EXPECT_FALSE(recent.admit("Mail", "From Ann", "kelo-2"));
    EXPECT_TRUE(recent.admit("Mail", "From Bob", "kelo-2"));
    time.now += 501ms;  // 1.5 s after the first
    EXPECT_TRUE(recent.admit("Mail", "From Ann", "kelo-2"));
}

TEST(RecentNotifications, ASuppressedMessageIsNotRecorded) {
    FakeClock time;
    RecentNotifications recent(time.clock());
    recent.admit("t", "b", "kelo");
    time.now += 500ms;
    EXPECT_FALSE(recent.admit("t", "b", "kelo-2"));
    time.now += 600ms;  // kelo's entry has expired; kelo-2 never had one
    EXPECT_TRUE(recent.admit("t", "b", "kelo-3"));
    EXPECT_EQ(recent.size(), 1u);
}

TEST(RecentNotifications, KeepsTheNewest64AndSurvivesAClockSteppingBack) {
    FakeClock time;
    RecentNotifications recent(time.clock());
    for (int i = 0; i <= 64; ++i) EXPECT_TRUE(recent.admit("t", std::to_string(i), "kelo"));
    EXPECT_EQ(recent.size(), 64u);
    EXPECT_FALSE(recent.admit("t", "64", "kelo-2"));
    EXPECT_FALSE(recent.admit("t", "1", "kelo-2"));
    EXPECT_TRUE(recent.admit("t", "0", "kelo-2"));  // the oldest went first

    time.now -= 5s;
    EXPECT_FALSE(recent.admit("t", "2", "kelo-2"));
    time.now += 6s;
    EXPECT_TRUE(recent.admit("t", "2", "kelo-2"));
    EXPECT_EQ(recent.size(), 1u);
}

// The bridge, its notifications and a notification server, as a page sees them.
struct Desk {
    test::MemoryShell shell;
    AppState state;
    PermissionList permissions;
    CommandBridge bridge{shell, state, permissions};

    explicit Desk(bool clicks = true) {
        state.config = parse_kelo_config(test::minimal_config()).value();
        permissions.add(Grant{.capability = parse_capability(capability_document()).value()});
        EXPECT_TRUE(grant_configured_origins(permissions, state.config).ok());
        for (const char* label : {"kelo", "kelo-3"}) EXPECT_TRUE(shell.create_window({.label = label}).ok());
        shell.notification_clicks = clicks;
        bridge.notifications().install();
        shell.advance();
    }

    std::string call(const std::string& command, const json& args, const std::string& label = "kelo") {
        std::string answer = "(no answer)";
        bridge.handle(label, "https://example.com/inbox", json{{"command", command}, {"args", args}}.dump(),
                      [&](Result<json> result) {
                          answer = result.ok() ? result.value().dump() : "reject: " + result.error().message;
                      });
        shell.advance();
        return answer;
    }
    std::string send(const std::string& id, const std::string& title = "Mail", const std::string& label = "kelo") {
        return call("send_notification",
                    {{"params", {{"id", id}, {"title", title}, {"body", "From Ann"}, {"icon", "https://example.com/i.png"}}}},
                    label);
    }
    std::string close(const std::string& id, const std::string& label = "kelo") {
        return call("close_notification", {{"id", id}}, label);
    }
};

TEST(NotificationCommands, ArgumentsAndIdsAreCheckedBeforeAnythingIsShown) {
    Desk d;
    const struct {
        const char* command;
        json args;
        const char* answer;
    } cases[] = {
        {"send_notification", json::object(), "reject: command send_notification missing required key params"},
        {"send_notification", {{"params", {{"id", "a"}, {"title", "t"}, {"body", "b"}}}},
         "reject: invalid args `params` for command `send_notification`: missing field `icon`"},
        {"send_notification", {{"params", {{"id", "a"}, {"title", "t"}, {"body", "b"}, {"icon", ""}, {"silent", "yes"}}}},
         "reject: invalid args `params` for command `send_notification`: invalid type: string \"yes\", expected a "
         "boolean"},
        {"send_notification", {{"params", {{"id", "a.b"}, {"title", "t"}, {"body", "b"}, {"icon", ""}}}},
         "reject: Notification id must be alphanumeric, '-' or '_'"},
        {"send_notification", {{"params", {{"id", ""}, {"title", "t"}, {"body", "b"}, {"icon", ""}}}},
         "reject: Notification id must be 1-64 characters"},
        {"close_notification", json::object(), "reject: command close_notification missing required key id"},
        {"close_notification", {{"id", nullptr}},
         "reject: invalid args `id` for command `close_notification`: invalid type: null, expected a string"},
        {"close_notification", {{"id", std::string(65, 'x')}}, "reject: Notification id must be 1-64 characters"},
        {"close_notification", {{"id", "never-shown"}}, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(d.call(c.command, c.args), c.answer) << c.command << " " << c.args.dump();
    EXPECT_TRUE(d.shell.notifications.empty());
    EXPECT_TRUE(d.shell.withdrawn.empty());

    // Extra members and a silent flag are accepted and change nothing.
    EXPECT_EQ(d.call("send_notification", {{"params", {{"id", "a"}, {"title", "t"}, {"body", "b"}, {"icon", ""},
                                                       {"silent", true}, {"tag", "x"}}}}),
              kShown);
}

TEST(NotificationCommands, ClickableRouteSuppressesDuplicatesAcrossWindows) {
    Desk d;
    EXPECT_EQ(d.send("kelo-1-a"), kShown);
    ASSERT_EQ(d.shell.notifications.size(), 1u);
    const DesktopNotification& shown = d.shell.notifications.begin()->second;
    EXPECT_EQ(shown.title, "Mail");
    EXPECT_EQ(shown.body, "From Ann");
    EXPECT_EQ(shown.icon, "");
    EXPECT_TRUE(shown.clickable);

    EXPECT_EQ(d.send("kelo-1-b", "Mail", "kelo-3"), kSuppressed);
    EXPECT_EQ(d.send("kelo-1-c", "Mail"), kShown);  // the same window again
    EXPECT_EQ(d.send("kelo-1-d", "Other", "kelo-3"), kShown);
    EXPECT_EQ(d.shell.notifications.size(), 3u);

    d.shell.notification_failure = "the server went away";
    testing::internal::CaptureStderr();
    EXPECT_EQ(d.send("kelo-1-e", "Late"), kShown);  // answered before the server is asked
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Kelo] Failed to show notification: the server went away\n");
}

TEST(NotificationCommands, CloseWithdrawsEveryNotificationOfThatWindowAndId) {
    Desk d;
    d.send("same");
    d.send("same", "Again");
    d.send("same", "Mine", "kelo-3");  // another window's notification with the same id
    d.send("other");
    EXPECT_EQ(d.close("same"), "null");
    EXPECT_EQ(d.shell.withdrawn, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(d.close("same"), "null");
    EXPECT_EQ(d.shell.withdrawn.size(), 2u);

    // Closed while the server had not yet answered: withdrawn as soon as its number is known,
    // and a later notification with the same id stays.
    d.bridge.handle("kelo", "https://example.com/", json{{"command", "send_notification"},
                                                         {"args", {{"params", {{"id", "quick"}, {"title", "q"},
                                                                               {"body", ""}, {"icon", ""}}}}}}
                                                            .dump(),
                    [](Result<json>) {});
    d.bridge.handle("kelo", "https://example.com/", R"({"command":"close_notification","args":{"id":"quick"}})",
                    [](Result<json>) {});
    d.send("quick", "q2");
    EXPECT_EQ(d.shell.withdrawn, (std::vector<std::uint32_t>{1, 2, 5}));
    EXPECT_EQ(d.shell.notifications.count(6), 1u);
}

TEST(NotificationCommands, AClickBringsTheWindowForwardAndTellsItsPage) {
    Desk d;
    d.send("kelo-7-x", "Mail", "kelo-3");
    auto& window = d.shell.windows.at("kelo-3");
    window.minimized = true;
    d.shell.log.clear();

    d.shell.notification_events.clicked(1);
    EXPECT_EQ(d.shell.withdrawn, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(window.minimized);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.focused);
    EXPECT_EQ(d.shell.log, (std::vector<std::string>{"show kelo-3", "focus kelo-3", "evaluate kelo-3"}));
    EXPECT_EQ(d.shell.scripts,
              (std::vector<std::string>{R"(window.__keloNotificationClick?.("kelo-7-x"))"}));

    // Clicked again (servers may repeat), another app's, or one the server closed: nothing.
    d.send("kelo-7-y");
    d.shell.notification_events.closed(2);
    for (const std::uint32_t number : {1u, 2u, 99u}) d.shell.notification_events.clicked(number);
    EXPECT_EQ(d.shell.withdrawn.size(), 1u);
    EXPECT_EQ(d.shell.scripts.size(), 1u);
    EXPECT_EQ(d.close("kelo-7-y"), "null");
    EXPECT_EQ(d.shell.withdrawn.size(), 1u);  // already gone
}

TEST(NotificationCommands, AClickWhoseWindowIsGoneOnlyWithdrawsIt) {
    Desk d;
    d.send("kelo-2-z", "Mail", "kelo-3");
    d.shell.windows.erase("kelo-3");
    d.shell.notification_events.clicked(1);
    EXPECT_EQ(d.shell.withdrawn, (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(d.shell.scripts.empty());
    EXPECT_FALSE(d.shell.windows.at("kelo").visible);
}

TEST(NotificationCommands, PlainRouteWhenTheServerReportsNoClicks) {
    Desk d(false);
    EXPECT_EQ(d.send("a"), kPlain);
    EXPECT_EQ(d.send("b", "Mail", "kelo-3"), kPlain);  // no suppression on this route
    ASSERT_EQ(d.shell.notifications.size(), 2u);
    const DesktopNotification& shown = d.shell.notifications.begin()->second;
    EXPECT_EQ(shown.icon, "https://example.com/i.png");
    EXPECT_FALSE(shown.clickable);
    EXPECT_EQ(d.close("a"), "null");
    d.shell.notification_events.clicked(1);
    EXPECT_TRUE(d.shell.withdrawn.empty());
    EXPECT_TRUE(d.shell.scripts.empty());

    d.shell.notification_failure = "no notification server";
    EXPECT_EQ(d.send("c"), "reject: Failed to show notification: no notification server");
}

}  // namespace
}  // namespace kelo
