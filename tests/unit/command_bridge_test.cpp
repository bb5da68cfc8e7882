/*
 * Unit tests for the command bridge: who may call which command from which page, how JSON messages
 * are read and repaired, how argument errors read, and what each command does to an in-memory
 * shell. The `Bridge` fixture wires a temporary home, the memory shell, app state and a permission
 * list into one `CommandBridge`. `call` sends a command and runs the shell's queued main-thread
 * work once, so deferred answers arrive before it returns. Download tests also wait for background
 * tasks with `wait_for_posted_work` or poll with `run_main_until`. Timed behaviour (coalesced
 * changes, activation lifetime) is driven by advancing the shell's clock, not by sleeping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "util/state_files.h"
#include "app/config/config_parser.h"
#include "app/invoke/bridge_message.h"
#include "app/invoke/command_bridge.h"
#include "app/window/session_files.h"
#include "config_test_documents.h"
#include "http_test_server.h"
#include "memory_shell.h"
#include "temp_home.h"

namespace kelo {
namespace {

using nlohmann::json;

// `bridge` is declared last so the shell, state and permissions it is built from already exist
// when it is constructed; members are destroyed in reverse, so the bridge goes first.
struct Bridge {
    test::TempHome home;
    test::MemoryShell shell;
    AppState state;
    PermissionList permissions;
    CommandBridge bridge{shell, state, permissions};

    // `window_extra` is appended to the window entry of the minimal config, as in the fullscreen
    // case later. The identifier fixes the data directory under the temporary home where the title
    // bar colour file is looked for.
    explicit Bridge(const std::string& window_extra = "") {
        state.config = parse_kelo_config(test::minimal_config(window_extra)).value();
        state.manifest.identifier = "org.example.test";
        // The capability grant together with the configured origins decides what
        // `LabelsAndOrigins` checks: "kelo" and "kelo-3" are allowed on example.com, "viewer" is
        // not.
        permissions.add(Grant{.capability = parse_capability(capability_document()).value()});
        EXPECT_TRUE(grant_configured_origins(permissions, state.config).ok());
        // Three windows: two the grant covers and one it does not, so tests can tell a window's
        // own effects from another's.
        for (const char* label : {"kelo", "kelo-3", "viewer"}) EXPECT_TRUE(shell.create_window({.label = label}).ok());
    }

    // A person's click in the window, as the desktop reports it.
    void click(const std::string& label = "kelo") { state.activation.note_input(label, UserActivation::Clock::now()); }

    // The answer as text: the JSON value, or "reject: <text>".
    std::string call(const std::string& command, const json& args = json::object(), const std::string& label = "kelo",
                     const std::string& page = "https://example.com/inbox") {
        // A coalesced change answers later, after this call has returned: the answer outlives it.
        auto answer = std::make_shared<std::string>("(no answer)");
        bridge.handle(label, page, json{{"command", command}, {"args", args}}.dump(), [answer](Result<json> result) {
            *answer = result.ok() ? result.value().dump() : "reject: " + result.error().message;
        });
        // One pass of the main thread's queue delivers answers that were posted rather than given
        // inside `handle`.
        shell.advance();
        return *answer;
    }
};

// Each row is a label, a page and whether the zoom capability applies there. The query and
// fragment do not matter, but scheme, host and port do. "kelo-3" passes while "kelox" does not, so
// label matching is not a plain prefix test.
TEST(Permissions, LabelsAndOrigins) {
    Bridge b;
    const struct {
        const char* label;
        const char* page;
        bool allowed;
    } cases[] = {
        {"kelo", "https://example.com/", true},
        {"kelo-3", "https://example.com/deep/path?q#f", true},
        {"kelo", "kelo://localhost/index.html", true},
        {"viewer", "https://example.com/", false},
        {"kelo", "https://evil.example/", false},
        {"kelo", "http://example.com/", false},
        {"kelo", "https://example.com:8443/", false},
        {"kelo", "about:blank", false},
        {"kelo", "kelo://elsewhere/index.html", false},
        {"kelox", "https://example.com/", false},
    };
    // The streamed label and page name the failing row.
    for (const auto& c : cases) {
        EXPECT_EQ(b.permissions.allows(c.label, c.page, "allow-set-zoom"), c.allowed) << c.label << " " << c.page;
    }
    // The ACL refusal comes before any argument check: empty args still give the ACL message. An
    // unknown command and a page on another origin read the same way.
    EXPECT_EQ(b.call("download_file", json::object(), "viewer"), "reject: Command download_file not allowed by ACL");
    EXPECT_EQ(b.call("made_up"), "reject: Command made_up not allowed by ACL");
    EXPECT_EQ(b.call("set_zoom", {{"percent", 110}}, "kelo", "https://evil.example/"),
              "reject: Command set_zoom not allowed by ACL");
}

// Download arguments are checked on a background task, so the callback never runs inside `handle`.
// It runs only after the task posts its reply and the main thread runs it.
TEST(Dispatch, DownloadArgumentErrorsArriveLaterFromTheTask) {
    Bridge b;
    // In order: `params` missing, `filename` missing, `url` of the wrong type, and an optional
    // `language` that must be a string when present.
    const std::pair<json, std::string> cases[] = {
        {json::object(), "reject: command download_file missing required key params"},
        {{{"params", {{"url", "https://example.com/a.pdf"}}}},
         "reject: invalid args `params` for command `download_file`: missing field `filename`"},
        {{{"params", {{"url", 5}, {"filename", "a"}}}},
         "reject: invalid args `params` for command `download_file`: invalid type: integer `5`, expected a string"},
        {{{"params", {{"url", "u"}, {"filename", "a"}, {"language", false}}}},
         "reject: invalid args `params` for command `download_file`: invalid type: boolean `false`, expected a string"},
    };
    for (const auto& [args, expected] : cases) {
        std::string answer = "(no answer)";
        // Each case needs its own click; without one, a page's second download would be held for
        // consent instead of running.
        b.click();  // a download link's click
        b.bridge.handle("kelo", "https://example.com/inbox", json{{"command", "download_file"}, {"args", args}}.dump(),
                        [&](Result<json> result) {
                            answer = result.ok() ? result.value().dump() : "reject: " + result.error().message;
                        });
        EXPECT_EQ(answer, "(no answer)");  // never inside the dispatch
        // The task must finish and post before `advance` can run its reply; advancing alone could
        // find nothing queued yet.
        b.shell.wait_for_posted_work();
        b.shell.advance();
        EXPECT_EQ(answer, expected) << args.dump();
    }
    // After the queued cases, an ACL refusal is still answered at once.
    EXPECT_EQ(b.call("download_file", json::object(), "viewer"), "reject: Command download_file not allowed by ACL");
}

// Runs the main thread's work, as the app's loop would, until `done` holds.
template <class Done>
void run_main_until(test::MemoryShell& shell, Done done) {
    // Up to 4000 rounds of 5 ms, about 20 s, then gives up silently. The caller's expectations
    // then report any timeout.
    for (int i = 0; i < 4000 && !done(); ++i) {
        shell.advance();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more pass runs work posted after the last check of `done`.
    shell.advance();
}

// Wraps `url` and `filename` in the `params` object that `download_file` requires.
json download_args(const std::string& url, const std::string& filename = "f.bin") {
    return {{"params", {{"url", url}, {"filename", filename}}}};
}

// `HoldingServer` is used here as a server that keeps requests open until `release`, so the
// transfers stay under way while the queue is counted.
TEST(DownloadQueue, AFewTransfersAtOnceTheRestWaitTheirTurnAndNoMore) {
    Bridge b;
    b.state.config.download_dir = (b.home.root() / "dl").string();
    test::HoldingServer server;
    // One more than fit: with the waiting limit of 64 that the refusal reports and W workers, W+65
    // calls give W running, 64 waiting and one refused.
    constexpr std::size_t calls = CommandBridge::kDownloadWorkers + CommandBridge::kDownloadsWaiting + 1;
    // Sized before any callback runs, so the vector never reallocates while workers' replies write
    // into it by index.
    std::vector<std::string> answers(calls);
    for (std::size_t i = 0; i < calls; ++i) {
        // Clicks keep each download from being held for consent, so every one reaches the queue.
        b.click();  // each a download link's click
        b.bridge.handle("kelo", "https://example.com/inbox",
                        json{{"command", "download_file"}, {"args", download_args(server.url("/" + std::to_string(i)))}}.dump(),
                        [&answers, i](Result<json> result) {
                            answers[i] = result.ok() ? result.value().dump() : "reject: " + result.error().message;
                        });
    }
    // One call too many is refused at once, by name; the others are all under way or waiting.
    run_main_until(b.shell, [&] { return !answers.back().empty() && server.open() == CommandBridge::kDownloadWorkers; });
    EXPECT_EQ(answers.back(), "reject: Failed to start download: too many downloads are waiting (64)");
    EXPECT_EQ(server.open(), CommandBridge::kDownloadWorkers);

    // Letting the held requests go lets the running transfers end and the waiting ones start in
    // turn.
    server.release();
    run_main_until(b.shell, [&] { return std::none_of(answers.begin(), answers.end(), [](auto& a) { return a.empty(); }); });
    // The peak of simultaneous connections never passed the worker count, even with 64 waiting.
    EXPECT_EQ(server.most_open(), CommandBridge::kDownloadWorkers);
    // The refused call never reached the server; every other one did.
    EXPECT_EQ(server.accepted(), calls - 1);
    // Only that each queued call was answered with a rejection is checked, not its text.
    for (std::size_t i = 0; i + 1 < calls; ++i) EXPECT_TRUE(answers[i].starts_with("reject: ")) << i << answers[i];
}

// Counts the copies of a reply that are let go on another thread than the one that made it.
class ThreadWitness {
public:
    // `home_` is the thread that made the first witness; copies keep it, so a copy destroyed on a
    // worker thread is still compared with that first thread.
    explicit ThreadWitness(std::shared_ptr<std::atomic<int>> elsewhere)
        : home_(std::this_thread::get_id()), elsewhere_(std::move(elsewhere)) {}
    ThreadWitness(const ThreadWitness& other) : home_(other.home_), elsewhere_(other.elsewhere_) {}
    ~ThreadWitness() {
        // Counts a destruction on any other thread; the counter is atomic because worker threads
        // may do this concurrently.
        if (std::this_thread::get_id() != home_) ++*elsewhere_;
    }

private:
    std::thread::id home_;
    std::shared_ptr<std::atomic<int>> elsewhere_;
};

// Two downloads that fail, one by connecting to port 1 on the loopback and one by its empty
// arguments. The callback owns a witness by value, so every copy the bridge makes is counted if it
// is freed off the main thread.
TEST(DownloadQueue, RepliesAreAnsweredAndLetGoOnTheMainThreadOnly) {
    auto elsewhere = std::make_shared<std::atomic<int>>(0);
    int answers = 0;
    {
        Bridge b;
        b.state.config.download_dir = (b.home.root() / "dl").string();
        // Both kinds of failure are covered: one from the transfer and one from argument checking.
        for (const json& args : {download_args("http://127.0.0.1:1/x"), json::object()}) {
            b.click();
            b.bridge.handle("kelo", "https://example.com/inbox", json{{"command", "download_file"}, {"args", args}}.dump(),
                            [witness = ThreadWitness(elsewhere), &answers](Result<json>) { ++answers; });
        }
        run_main_until(b.shell, [&] { return answers == 2; });
    }  // the workers are done once the bridge is gone
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(*elsewhere, 0);
}

TEST(DownloadQueue, TransfersGoThroughTheConfiguredProxy) {
    // A forward proxy receives the absolute URL as the request path. Only that exact path gets
    // content, and anything else gets 502, so success proves the transfer went through the proxy.
    test::HttpTestServer proxy([](const test::HttpTestServer::Request& request) -> test::HttpTestServer::Response {
        if (request.path == "http://site.invalid/report.pdf") return test::HttpTestServer::ok("through the proxy");
        return {"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0", ""};
    });
    Bridge b;
    b.state.config.download_dir = (b.home.root() / "dl").string();
    b.state.config.proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
    std::string answer;
    // No click: a page's first download goes ahead without one.
    b.bridge.handle("kelo", "https://example.com/inbox",
                    json{{"command", "download_file"}, {"args", download_args("http://site.invalid/report.pdf")}}.dump(),
                    [&answer](Result<json> result) { answer = result.ok() ? result.value().dump() : result.error().message; });
    run_main_until(b.shell, [&] { return !answer.empty(); });
    // "null" is the successful answer, and exactly one request reached the proxy.
    EXPECT_EQ(answer, "null");
    EXPECT_EQ(proxy.requests().size(), 1u);
}

TEST(Permissions, ConfiguredOrigins) {
    const struct {
        std::string windows;
        std::string outcome;  // the patterns joined by spaces, or the error
    } cases[] = {
        {test::window_entry(), "https://example.com/*"},
        {test::window_entry() + "," + test::window_entry("", "https://example.com:8443/a"),
         "https://example.com/* https://example.com:8443/*"},
        {test::window_entry() + "," + test::window_entry("", "https://example.com/other"), "https://example.com/*"},
        {test::window_entry(R"(,"url_type":"local")", "index.html"), ""},
        {test::window_entry("", "http://[::1]:8080/"), "http://[\\:\\:1]:8080/*"},
        {test::window_entry("", "ftp://example.com/"), "Remote IPC requires a literal HTTP or HTTPS origin"},
        {test::window_entry("", "https://exa*mple.com/"), "Remote IPC requires a literal HTTP or HTTPS origin"},
        {test::window_entry("", "mailto:someone@example.com"), "Remote IPC requires a hostname"},
        {test::window_entry("", "not a url"), "relative URL without a base"},
    };
    for (const auto& c : cases) {
        const auto config = parse_kelo_config(test::config_with_windows(c.windows)).value();
        const auto patterns = configured_origin_patterns(config);
        std::string outcome;
        // A failed result contributes its message as the outcome; a successful one with no
        // patterns leaves the outcome empty.
        if (!patterns.ok()) {
            outcome = patterns.error().message;
        } else {
            for (const auto& pattern : patterns.value())
                outcome += (outcome.empty() ? "" : " ") + pattern;
        }
        EXPECT_EQ(outcome, c.outcome) << c.windows;
    }
}

// A missing required key is reported before any type check. Among bad keys, the rows show `red`'s
// range error ahead of `green`'s wrong type. `count` is optional: null or absent is accepted.
// Floats are refused where an integer is needed, and `action` is matched case-sensitively.
TEST(Dispatch, ArgumentErrors) {
    Bridge b;
    const struct {
        const char* command;
        json args;
        const char* answer;
    } cases[] = {
        {"set_zoom", json::object(), "reject: command set_zoom missing required key percent"},
        {"set_zoom", {{"percent", "120"}},
         "reject: invalid args `percent` for command `set_zoom`: invalid type: string \"120\", expected a number"},
        {"set_zoom", {{"percent", nullptr}},
         "reject: invalid args `percent` for command `set_zoom`: invalid type: null, expected a number"},
        {"set_title_bar_color", {{"red", 256}, {"green", 0}, {"blue", 0}},
         "reject: invalid args `red` for command `set_title_bar_color`: invalid value: integer `256`, expected an "
         "integer from 0 to 255"},
        {"set_title_bar_color", {{"red", -1}, {"green", "x"}},
         "reject: invalid args `red` for command `set_title_bar_color`: invalid value: integer `-1`, expected an "
         "integer from 0 to 255"},
        {"set_title_bar_color", {{"red", 1}, {"blue", 2}}, "reject: command set_title_bar_color missing required key green"},
        {"set_dock_badge", {{"count", 1.5}},
         "reject: invalid args `count` for command `set_dock_badge`: invalid type: floating point `1.5`, expected a "
         "signed 64-bit integer"},
        {"set_dock_badge", {{"count", nullptr}}, "null"},
        {"set_dock_badge", json::object(), "null"},
        {"set_dock_badge_label", {{"label", 5}},
         "reject: invalid args `label` for command `set_dock_badge_label`: invalid type: integer `5`, expected a string"},
        {"webview_navigate", {{"action", "Back"}},
         "reject: Unknown webview_navigate action 'Back' (expected reload|back|forward)"},
        {"update_theme_mode", json::object(), "reject: command update_theme_mode missing required key mode"},
    };
    for (const auto& c : cases) EXPECT_EQ(b.call(c.command, c.args), c.answer) << c.command << " " << c.args.dump();
}

// Empty text, non-objects, truncated JSON, a non-string or missing `command` and `null` all get
// one rejection message. It is given synchronously, since no advance runs before the check.
TEST(Dispatch, MalformedMessagesAreRejected) {
    Bridge b;
    for (const char* message : {"", "[]", "{", R"({"command":5})", R"({"args":{}})", "null"}) {
        std::string answer;
        b.bridge.handle("kelo", "https://example.com/", message, [&](Result<json> result) {
            answer = !result.ok() ? result.error().message : "accepted";
        });
        EXPECT_EQ(answer, "The bridge message is not a command call") << message;
    }
    // Arguments that are not an object read as absent keys.
    EXPECT_EQ(b.call("set_zoom", json::array({1})), "reject: command set_zoom missing required key percent");
}

TEST(BridgeMessage, LoneSurrogatesReadAsReplacementCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(["a\ud800"])", R"(["a\ufffd"])"},
        {R"(["\uDC00b"])", R"(["\ufffdb"])"},
        {R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},              // a pair stays
        {R"(["\ud83d\u0041"])", R"(["\ufffd\u0041"])"},              // a high one before another escape
        {R"(["\ude00\ud83d"])", R"(["\ufffd\ufffd"])"},              // the wrong way round
        {R"(["\\ud800"])", R"(["\\ud800"])"},                        // an escaped backslash, then text
        {R"({"\ud800":"\"\ud800"})", R"({"\ufffd":"\"\ufffd"})"},  // keys too, after an escaped quote
        {R"([1, "\ud800)", R"([1, "\ufffd)"},                          // cut short: still no worse
    };
    for (const auto& [text, repaired] : cases) EXPECT_EQ(repair_surrogate_escapes(text), repaired) << text;
}

// 200,000 levels of arrays and of objects. Reading cuts nesting at `kBridgeMessageDepth`, and a
// cut value keeps its kind: the object stays an object.
TEST(BridgeMessage, DeepValuesAreCutAndKeepTheirKind) {
    const int depth = 200'000;
    std::string map;
    for (int i = 0; i < depth; ++i) map += R"({"a":)";
    // A single 0 innermost, then one closing brace per opened object.
    map += "0" + std::string(depth, '}');
    const json message = read_bridge_message(R"({"command":"set_zoom","args":{"percent":)" + std::string(depth, '[') +
                                             std::string(depth, ']') + R"(,"map":)" + map + "}}");
    ASSERT_TRUE(message.is_object());
    EXPECT_TRUE(message["args"]["map"].is_object());
    int levels = 0;
    // Counts the non-empty arrays going down `percent`. The root object and `args` take two of the
    // allowed levels, hence `kBridgeMessageDepth - 2`.
    for (const json* value = &message["args"]["percent"]; value->is_array() && !value->empty(); value = &(*value)[0])
        ++levels;
    EXPECT_EQ(levels, kBridgeMessageDepth - 2);
    Bridge b;
    std::string answer;
    // The cut array still reads as a sequence, so the type error is the same as for any array, and
    // it is answered without advancing.
    b.bridge.handle("kelo", "https://example.com/", message.dump(), [&](Result<json> result) {
        answer = result.ok() ? result.value().dump() : result.error().message;
    });
    EXPECT_EQ(answer, "invalid args `percent` for command `set_zoom`: invalid type: sequence, expected a number");
    b.bridge.handle("kelo", "https://example.com/", R"({"command":"set_dock_badge_label","args":{"label":"a\ud800"}})",
                    [&](Result<json> result) { answer = result.ok() ? result.value().dump() : result.error().message; });
    // The label call is answered at once, but the badge only changes when the main thread runs,
    // hence the advance before reading it.
    EXPECT_EQ(answer, "null");
    b.shell.advance();
    EXPECT_EQ(b.shell.badges.back(), "a\uFFFD");
}

// Count rules: increment starts from none at 1, and 99999 is the top, where increment stays.
// 100000 or a negative count clears the badge. Label rules: whitespace, tabs included, is trimmed.
// A label replaces the count, so the next increment gives 1. Length is counted in characters, not
// bytes: 17 ASCII letters are refused, while 16 emoji of 4 bytes each are accepted. A blank or
// missing label clears.
TEST(DockBadge, CountAndLabelRules) {
    Bridge b;
    // A cleared badge is recorded as an empty optional and shown here as "(none)".
    auto last = [&] { return b.shell.badges.back().value_or("(none)"); };
    EXPECT_EQ(b.call("increment_dock_badge"), "null");
    EXPECT_EQ(last(), "1");
    b.call("set_dock_badge", {{"count", 99999}});
    b.call("increment_dock_badge");
    EXPECT_EQ(last(), "99999");
    b.call("set_dock_badge", {{"count", 42}});
    EXPECT_EQ(last(), "42");
    b.call("set_dock_badge", {{"count", 100000}});
    EXPECT_EQ(last(), "(none)");
    b.call("increment_dock_badge");
    EXPECT_EQ(last(), "1");
    b.call("set_dock_badge", {{"count", -3}});
    EXPECT_EQ(last(), "(none)");
    b.call("set_dock_badge_label", {{"label", "  \xE2\x80\xA2 \t"}});  // a bullet between spaces
    EXPECT_EQ(last(), "\xE2\x80\xA2");
    b.call("increment_dock_badge");
    EXPECT_EQ(last(), "1");  // the label reset the count
    const std::size_t shown = b.shell.badges.size();
    EXPECT_EQ(b.call("set_dock_badge_label", {{"label", "abcdefghijklmnopq"}}),
              "reject: Badge label must be 16 characters or fewer");
    // A refused label records no badge change at all.
    EXPECT_EQ(b.shell.badges.size(), shown);  // unchanged
    std::string emoji;
    for (int i = 0; i < 16; ++i) emoji += "\xF0\x9F\x98\x80";
    EXPECT_EQ(b.call("set_dock_badge_label", {{"label", emoji}}), "null");
    EXPECT_EQ(last(), emoji);
    b.call("set_dock_badge_label", {{"label", "   "}});
    EXPECT_EQ(last(), "(none)");
    b.call("set_dock_badge_label", json::object());
    EXPECT_EQ(last(), "(none)");
    b.call("set_dock_badge", {{"count", 7}});
    b.call("clear_dock_badge");
    EXPECT_EQ(last(), "(none)");
}

// Every badge change also records a tray count, one for one. Counts over 99 show as "99+", e.g.
// 100. A label counts only if it is numeric after trimming, with leading zeros dropped: " 7 " and
// "007" give "7", "000" and "new" give none.
TEST(DockBadge, TheTrayIconCarriesTheCountAlongsideTheLauncher) {
    Bridge b;
    const struct {
        const char* command;
        json args;
        std::optional<std::string> tray;
    } steps[] = {
        {"increment_dock_badge", json::object(), "1"},
        {"set_dock_badge", {{"count", 42}}, "42"},
        {"set_dock_badge", {{"count", 100}}, "99+"},
        {"set_dock_badge_label", {{"label", "new"}}, std::nullopt},  // a label is no count
        {"set_dock_badge_label", {{"label", " 7 "}}, "7"},
        {"set_dock_badge_label", {{"label", "007"}}, "7"},
        {"set_dock_badge_label", {{"label", "000"}}, std::nullopt},
        {"set_dock_badge", {{"count", 3}}, "3"},
        {"clear_dock_badge", json::object(), std::nullopt},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(b.call(step.command, step.args), "null");
        ASSERT_FALSE(b.shell.tray_counts.empty());
        EXPECT_EQ(b.shell.tray_counts.back(), step.tray) << step.command << step.args.dump();
        EXPECT_EQ(b.shell.tray_counts.size(), b.shell.badges.size());
    }
}

TEST(WindowCommands, ZoomNavigationThemeAndColour) {
    Bridge b;
    // Percent becomes a factor clamped to the range 0.3 to 2.0: 20 gives 0.3, 250 gives 2.0, 110
    // gives 1.1.
    const std::pair<double, double> zooms[] = {{20, 0.3}, {250, 2.0}, {110, 1.1}};
    for (const auto& [percent, factor] : zooms) {
        b.call("set_zoom", {{"percent", percent}}, "kelo-3");
        EXPECT_DOUBLE_EQ(b.shell.zoom["kelo-3"], factor);
    }
    // Zoom touches only the calling window; "kelo" never got one.
    EXPECT_FALSE(b.shell.zoom.count("kelo"));

    EXPECT_EQ(b.call("webview_navigate", {{"action", "back"}}), "null");
    EXPECT_EQ(b.shell.log.back(), "back kelo");
    // While the shell refuses window operations, navigation failures go to stderr with the
    // "[Kelo]" prefix and still answer null, but zoom and colour failures reject.
    b.shell.fail_window_operations = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(b.call("webview_navigate", {{"action", "reload"}}), "null");
    EXPECT_EQ(b.call("webview_navigate", {{"action", "forward"}}), "null");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Kelo] Failed to reload webview: refused\n[Kelo] Failed to step webview history: refused\n");
    EXPECT_EQ(b.call("set_zoom", {{"percent", 100}}), "reject: Failed to set zoom: refused");
    EXPECT_EQ(b.call("set_title_bar_color", {{"red", 1}, {"green", 2}, {"blue", 3}}),
              "reject: Failed to set the title bar color: refused");
    b.shell.fail_window_operations = false;

    EXPECT_EQ(b.call("update_theme_mode", {{"mode", "dark"}}), "null");
    EXPECT_TRUE(b.shell.dark);
    // Any mode other than the exact "dark" turns dark off. A theme change just happened, so this
    // one is checked only after the clock has moved by the interval.
    b.call("update_theme_mode", {{"mode", "Dark"}});
    b.shell.advance(CommandBridge::kCostlyChangeInterval);
    EXPECT_FALSE(b.shell.dark);
    // Lets pending timed work settle before the colour calls below.
    b.shell.advance(CommandBridge::kCostlyChangeInterval);

    // Reads the colour file from the app's data directory, with a 1 << 20 = 1,048,576-byte cap. An
    // empty optional means no file.
    const auto stored = [&] {
        auto text = read_state_file(b.home.data("org.example.test") / kTitleBarColorFile, 1 << 20);
        return text.value();
    };
    // The colour applies to "kelo-3" but is not stored; only the "kelo" window's colour is
    // written, as "r,g,b".
    b.call("set_title_bar_color", {{"red", 9}, {"green", 9}, {"blue", 9}}, "kelo-3");
    EXPECT_EQ(b.shell.background["kelo-3"], (Rgb{9, 9, 9}));
    EXPECT_EQ(stored(), std::nullopt);
    b.call("set_title_bar_color", {{"red", 32}, {"green", 33}, {"blue", 36}});
    EXPECT_EQ(stored(), "32,33,36");
}

// 300 alternating theme calls 3 ms apart span 900 ms. The bound is the number of intervals in that
// span plus two; e.g. an interval of 100 allows at most 11 changes. Every call is still answered,
// and the last request (call 299, light) wins.
TEST(WindowCommands, APageCallingCostlyCommandsInALoopCannotStarveTheMainThread) {
    Bridge b;
    const auto changes = [&](const std::string& what) {
        return std::count_if(b.shell.log.begin(), b.shell.log.end(),
                             [&](const std::string& line) { return line == what; });
    };
    // 300 calls a second, alternating: at most one change of the theme per interval, the latest one, and
    // every call answered.
    int answered = 0;
    for (int i = 0; i < 300; ++i) {
        b.bridge.handle("kelo", "https://example.com/", json{{"command", "update_theme_mode"},
                                                              {"args", {{"mode", i % 2 ? "light" : "dark"}}}}.dump(),
                        [&](Result<json>) { ++answered; });
        b.shell.advance(std::chrono::milliseconds(3));
    }
    b.shell.advance(std::chrono::seconds(1));
    EXPECT_EQ(answered, 300);
    EXPECT_LE(changes("theme kelo"), 900 / CommandBridge::kCostlyChangeInterval.count() + 2);
    EXPECT_FALSE(b.shell.dark);  // the last call asked for light
    // A call that changes nothing does nothing.
    const auto before = changes("theme kelo");
    // Asking for the mode already shown logs no change.
    for (int i = 0; i < 20; ++i) b.call("update_theme_mode", {{"mode", "light"}});
    b.shell.advance(std::chrono::seconds(1));
    EXPECT_EQ(changes("theme kelo"), before);

    // The same for the title bar's colour, which also writes a file each time.
    for (int i = 0; i < 100; ++i) b.call("set_title_bar_color", {{"red", i % 2 ? 1 : 2}, {"green", 0}, {"blue", 0}});
    b.shell.advance(std::chrono::seconds(1));
    EXPECT_LE(changes("background kelo"), 3);
    EXPECT_EQ(b.shell.background["kelo"], (Rgb{1, 0, 0}));
}

// The quit key asks every page in turn and stops at the first the user stays on; a page's own quit asks nobody.
TEST(WindowCommands, QuitAsksThePagesOnlyForTheQuitKey) {
    // `staying` names the windows whose page keeps the user, and `asked` is the expected log of
    // questions in window order. Without `askPages` or with false, nobody is asked and the app
    // quits even though "kelo" would stay. Asking stops at the first window that stays.
    struct Case {
        json args;
        std::set<std::string> staying;
        std::vector<std::string> asked;
        bool quits;
    };
    const Case cases[] = {
        {json::object(), {"kelo"}, {}, true},
        {{{"askPages", false}}, {"kelo"}, {}, true},
        {{{"askPages", true}}, {}, {"ask kelo", "ask kelo-3", "ask viewer"}, true},
        {{{"askPages", true}}, {"kelo"}, {"ask kelo"}, false},
        {{{"askPages", true}}, {"viewer"}, {"ask kelo", "ask kelo-3", "ask viewer"}, false},
    };
    for (const Case& c : cases) {
        Bridge b;
        b.shell.staying = c.staying;
        // Clears the window-creation entries so the log holds only the questions.
        b.shell.log.clear();
        EXPECT_EQ(b.call("quit_app", c.args), "null");
        EXPECT_EQ(b.shell.log, c.asked) << c.args.dump();
        EXPECT_EQ(b.shell.exit_status.has_value(), c.quits) << c.args.dump();
        // State is saved only when the app really quits.
        EXPECT_EQ(b.shell.saved_flags.has_value(), c.quits) << c.args.dump();
    }
}

// Size, position, maximized, visible and decorations are always saved. The fullscreen flag follows
// the window's configured fullscreen setting, and the exit status is 0.
TEST(WindowCommands, QuitSavesStateWithTheRightFlags) {
    for (const bool fullscreen : {false, true}) {
        Bridge b(fullscreen ? R"(,"fullscreen":true)" : "");
        EXPECT_EQ(b.call("quit_app"), "null");
        ASSERT_TRUE(b.shell.saved_flags);
        EXPECT_TRUE(b.shell.saved_flags->size && b.shell.saved_flags->position && b.shell.saved_flags->maximized &&
                    b.shell.saved_flags->visible && b.shell.saved_flags->decorations);
        EXPECT_EQ(b.shell.saved_flags->fullscreen, fullscreen);
        EXPECT_EQ(b.shell.exit_status, 0);
    }
}

TEST(RevealDownload, TheLastFinishedFileOrNothing) {
    Bridge b;
    // No click was given, yet the answer is about the missing file, so that check comes before the
    // gesture check.
    EXPECT_EQ(b.call("reveal_download"), "reject: No finished download to show");
    b.state.last_download.remember("/home/someone/Downloads/first.pdf");
    b.state.last_download.remember("/home/someone/Downloads/second.pdf");
    b.click();
    // The most recently remembered file is shown; each reveal needs its own click.
    EXPECT_EQ(b.call("reveal_download"), "null");
    b.click();
    // Revealing does not forget the file, so a second reveal shows it again.
    EXPECT_EQ(b.call("reveal_download"), "null");  // the state keeps it
    ASSERT_EQ(b.shell.revealed.size(), 2u);
    EXPECT_EQ(b.shell.revealed.back(), "/home/someone/Downloads/second.pdf");
}

TEST(BridgeOperations, WindowObjectAndOpener) {
    Bridge b;
    // Fullscreen set through the window object reads back as JSON true, and the theme answers as a
    // JSON string.
    EXPECT_EQ(b.call("window:set_fullscreen", {{"value", true}}, "kelo-3"), "null");
    EXPECT_EQ(b.call("window:is_fullscreen", json::object(), "kelo-3"), "true");
    EXPECT_EQ(b.call("window:theme"), "\"light\"");
    const std::pair<const char*, const char*> operations[] = {
        {"window:close", "close"},         {"window:start_dragging", "drag"}, {"window:toggle_maximize", "toggle-maximize"},
        {"window:maximize", "maximize"},   {"window:minimize", "minimize"},   {"webview:print", "print"},
    };
    // Each operation logs its verb and the calling window's label.
    for (const auto& [operation, logged] : operations) {
        EXPECT_EQ(b.call(operation, json::object(), "kelo-3"), "null") << operation;
        EXPECT_EQ(b.shell.log.back(), std::string(logged) + " kelo-3");
    }
    // A maximize the window manager ignored is no success.
    b.shell.maximize_refusal = "The window manager did not maximize the window";
    // The shell's refusal text becomes the rejection message as it stands.
    EXPECT_EQ(b.call("window:maximize", json::object(), "kelo-3"),
              "reject: The window manager did not maximize the window");
    // The handler gets the address as parsed and written out again, never the page's text.
    const std::pair<const char*, const char*> opened[] = {
        {"https://example.org/", "https://example.org/"},
        {"mailto:a@example.org", "mailto:a@example.org"},
        {"tel:+123", "tel:+123"},
        {"HTTP://EXAMPLE.COM/", "http://example.com/"},
        {"https:\\\\example.com\\a b", "https://example.com/a%20b"},
        {" http://x.example/\n", "http://x.example/"},
    };
    // Scheme and host are lowercased, backslashes become slashes, a space is percent-encoded and
    // surrounding whitespace is dropped.
    for (const auto& [address, launched] : opened) {
        b.click();
        EXPECT_EQ(b.call("shell:open", {{"url", address}}), "null") << address;
        EXPECT_EQ(b.shell.opened.back(), launched);
    }
    // These are refused without a click, so the scheme check comes before the gesture check; an
    // empty or relative address is refused too.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "/bin/sh", ""})
        EXPECT_EQ(b.call("shell:open", {{"url", address}}),
                  "reject: Only http, https, mailto and tel addresses can be opened")
            << address;
    // Only the six allowed addresses reached the shell.
    EXPECT_EQ(b.shell.opened.size(), std::size(opened));
}

TEST(BridgeOperations, AnotherApplicationStartsOnlyOnAClickInTheCallersWindowAndOncePerClick) {
    Bridge b;
    const std::string refused = "reject: A user gesture is required to open another application";
    // The first call has no click at all, and the second follows a click in another window; both
    // are refused.
    EXPECT_EQ(b.call("shell:open", {{"url", "https://example.org/"}}), refused);
    b.click("kelo-3");  // another window's click is not this window's
    EXPECT_EQ(b.call("shell:open", {{"url", "https://example.org/"}}), refused);
    b.click();
    EXPECT_EQ(b.call("shell:open", {{"url", "https://example.org/a"}}), "null");
    // One click allows one launch; thirty more calls are refused.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(b.call("shell:open", {{"url", "mailto:a@example.org"}}), refused);
    b.state.last_download.remember("/home/someone/Downloads/a.pdf");
    // reveal_download needs the same gesture, already spent on the launch.
    EXPECT_EQ(b.call("reveal_download"), refused);
    EXPECT_EQ(b.shell.opened, std::vector<std::string>{"https://example.org/a"});
    EXPECT_TRUE(b.shell.revealed.empty());
}

TEST(DownloadConsent, APagesSecondDownloadWithoutAClickWaitsForTheUser) {
    Bridge b;
    // Without a file name, a download that goes ahead fails at once on its task.
    const json download{{"params", {{"url", "https://example.com/a.pdf"}}}};
    const std::string ran = "invalid args `params` for command `download_file`: missing field `filename`";
    const std::string blocked = "The download was blocked: the page started it without a click";
    std::vector<std::string> answers;
    // A call that goes ahead runs on a task, so its reply must be waited for before the advance; a
    // held call has nothing to wait for.
    const auto call = [&](bool goes_ahead) {
        b.bridge.handle("kelo", "https://example.com/inbox", json{{"command", "download_file"}, {"args", download}}.dump(),
                        [&answers](Result<json> result) {
                            answers.push_back(result.ok() ? result.value().dump() : result.error().message);
                        });
        if (goes_ahead) b.shell.wait_for_posted_work();
        b.shell.advance();
    };
    call(true);  // the page's first
    call(false);
    call(false);
    EXPECT_EQ(answers, std::vector<std::string>{ran});
    // The first download went ahead; the next two wait for the user, counted per window.
    EXPECT_EQ(b.shell.held_downloads["kelo"], 2u);
    // A refusal answers every held call with the blocked message and empties the hold.
    b.bridge.download_consent().answer("kelo", false);
    b.shell.advance();
    EXPECT_EQ(answers, (std::vector<std::string>{ran, blocked, blocked}));
    EXPECT_EQ(b.shell.held_downloads["kelo"], 0u);

    // Allowed, they go ahead; a click lets one through at once.
    call(false);
    // Consent lets the held call run; after a click the next one runs at once, giving two more
    // "ran" answers.
    b.bridge.download_consent().answer("kelo", true);
    b.shell.wait_for_posted_work();
    b.shell.advance();
    b.click();
    call(true);
    EXPECT_EQ(answers, (std::vector<std::string>{ran, blocked, blocked, ran, ran}));

    // A new page drops what waits and starts with its first free again.
    call(false);
    // A page change rejects what was held (answer 6), and the new page's first download goes free
    // again (answer 7).
    b.bridge.download_consent().page_changed("kelo");
    EXPECT_EQ(answers.back(), blocked);
    call(true);
    EXPECT_EQ(answers.size(), 7u);
    // However many a page asks for, only so many wait.
    for (std::size_t i = 0; i < DownloadConsent::kHeldLimit + 10; ++i) call(false);
    EXPECT_EQ(b.shell.held_downloads["kelo"], DownloadConsent::kHeldLimit);
    EXPECT_EQ(answers.size(), 17u);
}

TEST(UserActivation, OneInputOneActionWhileItIsFresh) {
    UserActivation activation;
    // Times are set an hour past the clock's zero, so t0 minus a millisecond is still a valid
    // later time.
    const auto t0 = UserActivation::Clock::time_point{} + std::chrono::hours(1);
    EXPECT_FALSE(activation.consume("kelo", t0));
    activation.note_input("kelo", t0);
    // Activation holds up to and including `kLifetime` after the input and lapses one millisecond
    // later. A time before the input counts as inactive.
    EXPECT_TRUE(activation.active("kelo", t0 + UserActivation::kLifetime));
    EXPECT_FALSE(activation.active("kelo", t0 + UserActivation::kLifetime + std::chrono::milliseconds(1)));
    EXPECT_FALSE(activation.active("kelo", t0 - std::chrono::milliseconds(1)));  // a clock that went back
    // Consuming spends the input: a second consume at the same moment fails until a new input is
    // noted.
    EXPECT_TRUE(activation.consume("kelo", t0 + std::chrono::seconds(1)));
    EXPECT_FALSE(activation.consume("kelo", t0 + std::chrono::seconds(1)));
    activation.note_input("kelo", t0 + std::chrono::seconds(2));
    EXPECT_TRUE(activation.consume("kelo", t0 + std::chrono::seconds(3)));
    activation.note_input("kelo-1", t0);
    // Forgetting a label drops its pending input, so nothing is left to consume.
    activation.forget("kelo-1");
    EXPECT_FALSE(activation.consume("kelo-1", t0));
}

}  // namespace
}  // namespace kelo
