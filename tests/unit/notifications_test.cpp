/*
 * Tests notification id rules, the RecentNotifications duplicate filter, and the send_notification
 * and close_notification bridge commands end to end against MemoryShell. Desk builds a configured
 * CommandBridge over the shell and installs its notifications. Unless told otherwise, it also
 * advances once so the shell's posted server report has arrived. call hands a command to the
 * bridge and keeps advancing the shell's clock until the reply callback fires, polling for up to
 * about ten seconds for replies that depend on work the shell's clock does not drive. Replies are
 * compared as JSON text.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/config/config_parser.h"
#include "app/invoke/command_bridge.h"
#include "app/notification/notification_id.h"
#include "app/notification/recent_notifications.h"
#include "config_test_documents.h"
#include "http_test_server.h"
#include "memory_shell.h"
#include "temp_home.h"

namespace kelo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The three reply shapes of a successful send: shown on the clickable route, dropped as a
// duplicate, or shown on the plain route.
constexpr const char* kShown = R"({"nativeClick":true,"suppressed":false})";
constexpr const char* kSuppressed = R"({"nativeClick":false,"suppressed":true})";
constexpr const char* kPlain = R"({"nativeClick":false,"suppressed":false})";

// 64 'a' is the longest accepted id. Non-ASCII bytes, '.', '|', a quote and a space all fail the
// character rule.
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

// The clock captures this FakeClock by pointer, so it must outlive the RecentNotifications holding
// it. Tests move time by editing now directly.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    RecentNotifications::Clock clock() {
        return [this] { return now; };
    }
};

// Timeline from 0: kelo twice at 0 ms, both admitted. kelo-2 at 999 ms with the same text is
// refused, but a different body passes. At 1500 ms the entry from 0 no longer blocks kelo-2.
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

// kelo records at 0 ms, and kelo-2 is refused at 500 ms. At 1100 ms the only entry has aged out,
// so kelo-3 passes and size counts just its entry.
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

// 65 admits with bodies 0 to 64 keep 64 entries, dropping body 0, so kelo-2 may send 0 again while
// 1 and 64 are still refused.
TEST(RecentNotifications, KeepsTheNewest64AndSurvivesAClockSteppingBack) {
    FakeClock time;
    RecentNotifications recent(time.clock());
    for (int i = 0; i <= 64; ++i) EXPECT_TRUE(recent.admit("t", std::to_string(i), "kelo"));
    EXPECT_EQ(recent.size(), 64u);
    EXPECT_FALSE(recent.admit("t", "64", "kelo-2"));
    EXPECT_FALSE(recent.admit("t", "1", "kelo-2"));
    EXPECT_TRUE(recent.admit("t", "0", "kelo-2"));  // the oldest went first

    // After stepping back 5 s, entries stamped later than now still count, so body 2 is refused. A
    // net +1 s then expires every entry, leaving only the new admit.
    time.now -= 5s;
    EXPECT_FALSE(recent.admit("t", "2", "kelo-2"));
    time.now += 6s;
    EXPECT_TRUE(recent.admit("t", "2", "kelo-2"));
    EXPECT_EQ(recent.size(), 1u);
}

// The bridge, its notifications and a notification server, as a page sees them.
struct Desk {
    test::TempHome home;
    test::MemoryShell shell;
    AppState state;
    PermissionList permissions;
    // Declared after the members it is built from, so they are constructed before it.
    CommandBridge bridge{shell, state, permissions};

    // `answered`: the server has said what it can do before the first page calls.
    explicit Desk(std::optional<NotificationServer> server = NotificationServer{.clicks = true}, bool answered = true) {
        // Each Desk grants the test capability and the configured origins, and opens windows kelo
        // and kelo-3 before the server is chosen.
        state.config = parse_kelo_config(test::minimal_config()).value();
        state.manifest.identifier = "org.example.test";
        permissions.add(Grant{.capability = parse_capability(capability_document()).value()});
        EXPECT_TRUE(grant_configured_origins(permissions, state.config).ok());
        for (const char* label : {"kelo", "kelo-3"}) EXPECT_TRUE(shell.create_window({.label = label}).ok());
        // Must be set before the advance below, which delivers the shell's first report of this
        // server.
        shell.notification_server = server;
        bridge.notifications().install();
        // Skipping this advance leaves that report queued, which the test of a send raised before
        // the server answers relies on.
        if (answered) shell.advance();
    }

    // The answer once it has come; the app's main thread runs meanwhile.
    std::string call(const std::string& command, const json& args, const std::string& label = "kelo") {
        // The sentinel means no reply yet. A rejection becomes "reject: " plus its message, so
        // both outcomes compare as strings.
        std::string answer = "(no answer)";
        bridge.handle(label, "https://example.com/inbox", json{{"command", command}, {"args", args}}.dump(),
                      [&](Result<json> result) {
                          answer = result.ok() ? result.value().dump() : "reject: " + result.error().message;
                      });
        shell.advance();
        // A command that never answers returns the sentinel after about 10 s instead of hanging
        // the test.
        for (int i = 0; i < 2000 && answer == "(no answer)"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            shell.advance();
        }
        return answer;
    }
    std::string send(const std::string& id, const std::string& title = "Mail", const std::string& label = "kelo",
                     const std::string& body = "From Ann", const std::string& icon = "") {
        return call("send_notification",
                    {{"params", {{"id", id}, {"title", title}, {"body", body}, {"icon", icon}}}}, label);
    }
    // The highest number is the newest one still on screen. At least one must be shown, since
    // rbegin of an empty map cannot be dereferenced.
    const DesktopNotification& last_shown() const { return shell.notifications.rbegin()->second; }
    std::string close(const std::string& id, const std::string& label = "kelo") {
        return call("close_notification", {{"id", id}}, label);
    }
};

// Malformed arguments and invalid ids are rejected before anything reaches the shell. Closing an
// unknown but valid id is not an error and answers null.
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

// A default Desk's server reports clicks, so these sends take the clickable route and its
// cross-window duplicate filter. Title "Other" from kelo-3 differs, so it passes.
TEST(NotificationCommands, ClickableRouteSuppressesDuplicatesAcrossWindows) {
    Desk d;
    EXPECT_EQ(d.send("kelo-1-a"), kShown);
    ASSERT_EQ(d.shell.notifications.size(), 1u);
    const DesktopNotification& shown = d.shell.notifications.begin()->second;
    EXPECT_EQ(shown.title, "Mail");
    EXPECT_EQ(shown.body, "From Ann");
    EXPECT_TRUE(shown.icon.empty());
    EXPECT_TRUE(shown.clickable);

    EXPECT_EQ(d.send("kelo-1-b", "Mail", "kelo-3"), kSuppressed);
    EXPECT_EQ(d.send("kelo-1-c", "Mail"), kShown);  // the same window again
    EXPECT_EQ(d.send("kelo-1-d", "Other", "kelo-3"), kShown);
    EXPECT_EQ(d.shell.notifications.size(), 3u);

    // Here the failure reaches only stderr, while the plain route turns the same failure into a
    // rejection.
    d.shell.notification_failure = "the server went away";
    testing::internal::CaptureStderr();
    EXPECT_EQ(d.send("kelo-1-e", "Late"), kShown);  // answered before the server is asked
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Kelo] Failed to show notification: the server went away\n");
}

// Sends are numbered 1 to 4. Ids belong to their window, so closing "same" from kelo withdraws 1
// and 2 but not kelo-3's 3, and a second close finds nothing left.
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
    // No advance runs between the send and this close, so the close comes before the bridge learns
    // number 5. The next send's advance delivers it, 5 is withdrawn, and the new "quick" gets 6
    // and stays.
    d.bridge.handle("kelo", "https://example.com/", R"({"command":"close_notification","args":{"id":"quick"}})",
                    [](Result<json>) {});
    d.send("quick", "q2");
    EXPECT_EQ(d.shell.withdrawn, (std::vector<std::uint32_t>{1, 2, 5}));
    EXPECT_EQ(d.shell.notifications.count(6), 1u);
}

// A click on 1 withdraws it, then unminimizes, shows and focuses kelo-3 in that log order, and
// runs the page's optional click hook with the notification's id.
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
    // Number 2 is now closed by the server, 1 was already handled and 99 was never issued, so none
    // of the clicks below withdraws anything or runs a script.
    d.shell.notification_events.closed(2);
    for (const std::uint32_t number : {1u, 2u, 99u}) d.shell.notification_events.clicked(number);
    EXPECT_EQ(d.shell.withdrawn.size(), 1u);
    EXPECT_EQ(d.shell.scripts.size(), 1u);
    EXPECT_EQ(d.close("kelo-7-y"), "null");
    EXPECT_EQ(d.shell.withdrawn.size(), 1u);  // already gone
}

// With kelo-3 erased from the shell, the click only withdraws, and no other window such as kelo is
// shown in its place.
TEST(NotificationCommands, AClickWhoseWindowIsGoneOnlyWithdrawsIt) {
    Desk d;
    d.send("kelo-2-z", "Mail", "kelo-3");
    d.shell.windows.erase("kelo-3");
    d.shell.notification_events.clicked(1);
    EXPECT_EQ(d.shell.withdrawn, (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(d.shell.scripts.empty());
    EXPECT_FALSE(d.shell.windows.at("kelo").visible);
}

// On the plain route there is no duplicate filter and no click tracking: close answers null
// without withdrawing, and a click on 1 routes nothing.
TEST(NotificationCommands, PlainRouteWhenTheServerReportsNoClicks) {
    Desk d(NotificationServer{});
    EXPECT_EQ(d.send("a"), kPlain);
    EXPECT_EQ(d.send("b", "Mail", "kelo-3"), kPlain);  // no suppression on this route
    ASSERT_EQ(d.shell.notifications.size(), 2u);
    const DesktopNotification& shown = d.shell.notifications.begin()->second;
    EXPECT_FALSE(shown.clickable);
    EXPECT_EQ(d.close("a"), "null");
    d.shell.notification_events.clicked(1);
    EXPECT_TRUE(d.shell.withdrawn.empty());
    EXPECT_TRUE(d.shell.scripts.empty());

    // Unlike the clickable route, this failure becomes the page's rejection.
    d.shell.notification_failure = "no notification server";
    EXPECT_EQ(d.send("c"), "reject: Failed to show notification: no notification server");
}

TEST(NotificationCommands, PageIconsAreFetchedIntoTheCacheForThePlainRoute) {
    test::HttpTestServer server([](const test::HttpTestServer::Request& request) -> test::HttpTestServer::Response {
        // One byte over NotificationIcons::kMaxBytes, so the size limit is hit.
        if (request.path == "/big.png") return test::HttpTestServer::ok(std::string(NotificationIcons::kMaxBytes + 1, 'x'));
        if (request.path == "/gone.png") return {"HTTP/1.1 404 Not Found\r\nContent-Length: 0", ""};
        if (request.path == "/moved.png") return test::HttpTestServer::redirect(302, "/i.png");
        return test::HttpTestServer::ok("\x89PNG icon");
    });
    Desk d(NotificationServer{});
    // The shell's whole cookie store; the fetch is expected to send it as "sid=7".
    d.shell.cookies = {{.name = "sid", .value = "7", .domain = "127.0.0.1", .path = "/"}};

    EXPECT_EQ(d.send("a", "Mail", "kelo", "b", server.url("/i.png")), kPlain);
    const std::filesystem::path icon = d.last_shown().icon;
    EXPECT_EQ(icon.parent_path(), d.home.root() / "cache/org.example.test/notification-icons");
    std::ifstream file(icon, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "\x89PNG icon");
    // One request only, and the repeat send below must not add another.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].headers.at("cookie"), "sid=7");
    EXPECT_EQ(server.requests()[0].headers.at("user-agent"), "l");

    // The same icon again comes from the cache; a redirect is followed to the same bytes.
    EXPECT_EQ(d.send("b", "Mail", "kelo", "b", server.url("/i.png")), kPlain);
    EXPECT_EQ(d.last_shown().icon, icon);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(d.send("c", "Mail", "kelo", "b", server.url("/moved.png")), kPlain);
    EXPECT_FALSE(d.last_shown().icon.empty());

    // Shown without an icon: too large, missing, unreachable, or not a web address at all.
    testing::internal::CaptureStderr();
    // Every send reuses id "d", but last_shown picks the newest number, so each iteration checks
    // its own notification.
    for (const std::string& address : {server.url("/big.png"), server.url("/gone.png"),
                                       std::string("http://127.0.0.1:1/i.png"), std::string("/etc/hosts"),
                                       std::string("file:///etc/hosts"), std::string("dialog-warning")}) {
        EXPECT_EQ(d.send("d", "Mail", "kelo", "b", address), kPlain) << address;
        EXPECT_TRUE(d.last_shown().icon.empty()) << address;
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Notification icon larger than 1 MiB"), std::string::npos);

    // The clickable route shows no page icon, as before.
    Desk clickable;
    // A default Desk reports clicks, so this send takes the clickable route.
    EXPECT_EQ(clickable.send("e", "Mail", "kelo", "b", server.url("/i.png")), kShown);
    EXPECT_TRUE(clickable.last_shown().icon.empty());
}

// Icon fetches use the configured proxy, whose request path is the full icon URL, and send cookies
// by SameSite as the page's own image would.
TEST(NotificationCommands, PageIconsGoAsThePagesOwnImagesWould) {
    test::HttpTestServer proxy([](const test::HttpTestServer::Request& request) -> test::HttpTestServer::Response {
        if (request.path.starts_with("http://site.invalid/")) return test::HttpTestServer::ok("\x89PNG icon");
        return {"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0", ""};
    });
    Desk d(NotificationServer{});
    d.state.config.proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
    // The third cookie has no SameSite set and is the only one expected on a cross-site fetch.
    const std::vector<Cookie> cookies = {{.name = "strict", .value = "S", .same_site = SameSite::Strict},
                                         {.name = "lax", .value = "L", .same_site = SameSite::Lax},
                                         {.name = "none", .value = "N"}};
    // The page's own site gets every cookie; another site's page only those meant for any site.
    const std::pair<std::string, std::string> cases[] = {
        {"http://www.site.invalid/inbox", "strict=S; lax=L; none=N"},
        {"https://site.invalid/inbox", "none=N"},
        {"http://other.invalid/", "none=N"},
    };
    for (const auto& [page, cookie] : cases) {
        // Naming the file after the proxy's request count gives each case a new URL, so it is
        // fetched rather than served from the cache.
        const std::string icon = "http://site.invalid/" + std::to_string(proxy.requests().size()) + ".png";
        d.shell.cookies_by_url[icon] = cookies;
        d.shell.windows["kelo"].url = page;
        EXPECT_EQ(d.send("a", "Mail", "kelo", "b", icon), kPlain);
        EXPECT_FALSE(d.last_shown().icon.empty()) << page;
        ASSERT_FALSE(proxy.requests().empty());
        EXPECT_EQ(proxy.requests().back().path, icon);
        EXPECT_EQ(proxy.requests().back().headers.at("cookie"), cookie) << page;
    }
}

// A server that reads body markup gets the body with <, > and & escaped and quotes left alone. One
// that does not gets it unchanged, and titles always pass unchanged.
TEST(NotificationCommands, PageTextIsNeverMarkup) {
    const std::string body = R"(<a href="https://evil.example/">open</a> <b>x</b> & 1 < 2)";
    const std::string escaped = R"(&lt;a href="https://evil.example/"&gt;open&lt;/a&gt; &lt;b&gt;x&lt;/b&gt; &amp; 1 &lt; 2)";
    const struct {
        NotificationServer server;
        std::string body;  // as the server gets it
    } cases[] = {
        {{.clicks = true, .body_markup = true}, escaped},
        {{.clicks = false, .body_markup = true}, escaped},
        {{.clicks = true, .body_markup = false}, body},
        {{.clicks = false, .body_markup = false}, body},
    };
    for (const auto& c : cases) {
        Desk d(c.server);
        d.send("a", "<b>Ann</b> & Bob", "kelo", body);
        ASSERT_EQ(d.shell.notifications.size(), 1u);
        EXPECT_EQ(d.last_shown().body, c.body) << c.server.clicks << c.server.body_markup;
        EXPECT_EQ(d.last_shown().title, "<b>Ann</b> & Bob");  // the title is plain text to every server
    }
}

TEST(NotificationServerFollowing, RaisedBeforeTheServerAnswersWaitsAndKeepsItsClick) {
    // Without the first advance the server's report is still queued when send arrives, yet the
    // reply and the notification show the clickable route.
    Desk d(NotificationServer{.clicks = true}, /*answered=*/false);
    EXPECT_EQ(d.send("early"), kShown);  // the answer came once the server had said it reports clicks
    ASSERT_EQ(d.shell.notifications.size(), 1u);
    EXPECT_TRUE(d.last_shown().clickable);
    d.shell.notification_events.clicked(1);
    EXPECT_EQ(d.shell.scripts, (std::vector<std::string>{R"(window.__keloNotificationClick?.("early"))"}));
}

TEST(NotificationServerFollowing, EachNewServerIsAskedWhatItCanDo) {
    Desk d(std::nullopt);
    d.shell.notification_failure = "no server";
    EXPECT_EQ(d.send("a"), "reject: Failed to show notification: no server");

    // A server that starts late reports clicks: they are routed.
    d.shell.notification_failure.reset();
    // Called directly rather than posted, so the new server applies to the very next send.
    d.shell.notification_server_changed(NotificationServer{.clicks = true});
    EXPECT_EQ(d.send("b"), kShown);
    EXPECT_EQ(d.send("c", "Mail", "kelo-3"), kSuppressed);
    // Noted under this server so it can be clicked after the server has been replaced.
    const std::uint32_t first = d.shell.last_notification;

    // It is replaced by one without clicks, then by one with them again.
    d.shell.notification_server_changed(NotificationServer{});
    // "Other" avoids the duplicate filter only to keep the sends apart; the plain route does not
    // filter anyway.
    EXPECT_EQ(d.send("d", "Other"), kPlain);
    d.shell.notification_server_changed(NotificationServer{.clicks = true});
    // The old server's numbers mean nothing to the new one.
    d.shell.notification_events.clicked(first);
    EXPECT_TRUE(d.shell.scripts.empty());
    EXPECT_EQ(d.send("e", "New"), kShown);
    d.shell.notification_events.clicked(d.shell.last_notification);
    EXPECT_EQ(d.shell.scripts, (std::vector<std::string>{R"(window.__keloNotificationClick?.("e"))"}));

    // A number handed out by a server that went away before it answered routes nothing.
    d.shell.hold_notification_answers = true;
    // This answer is held, so the bridge learns its number only after the next server has arrived.
    EXPECT_EQ(d.send("late"), kShown);
    d.shell.notification_server_changed(NotificationServer{.clicks = true});
    // Releases the held answer, delivering a number issued by the replaced server.
    for (const auto& answer : d.shell.held_notification_answers) answer();
    d.shell.notification_events.clicked(d.shell.last_notification);
    EXPECT_EQ(d.shell.scripts.size(), 1u);
}

}  // namespace
}  // namespace kelo
