/*
 * Tests Application's lifecycle hooks on an in-memory shell with a temporary home: when the main
 * window is first revealed, how visibility toggles, closing to hide, saving the last address,
 * second launches, which popups may open, which page origin is shown, and how window labels are
 * numbered. Fixture parses a minimal configuration with extra window or top-level fields, builds
 * Application with a fixed manifest and runs on_setup, which leaves the "kelo" main window hidden.
 * Time passes only through shell.advance, so timers fire at exact offsets.
 */
#include <gtest/gtest.h>

#include "util/state_files.h"
#include "app/config/config_parser.h"
#include "app/window/session_files.h"
#include "lib/application.h"
#include "config_test_documents.h"
#include "memory_shell.h"
#include "temp_home.h"

namespace kelo {
namespace {

using namespace std::chrono_literals;
// The saved last address lives in this identifier's data folder under the temporary home.
constexpr const char* kId = "org.example.test";

struct Fixture {
    test::TempHome home;
    test::MemoryShell shell;
    std::unique_ptr<Application> app;

    explicit Fixture(const std::string& window_extra = "", const std::string& top_extra = "") {
        auto parsed = parse_kelo_config(test::minimal_config(window_extra, top_extra));
        EXPECT_TRUE(parsed.ok());
        Manifest manifest{.product_name = "Test", .identifier = kId, .version = "1.0.0"};
        app = std::make_unique<Application>(shell, manifest, parsed.value());
        EXPECT_TRUE(app->on_setup().ok());
    }
    test::MemoryShell::Window& main() { return shell.windows.at("kelo"); }
    // Reads the saved address back; nullopt means nothing was written.
    std::optional<std::string> last_url_file() {
        auto text = read_state_file(home.data(kId) / kLastUrlFile, 1 << 20);
        return text.value();
    }
};

// The first real page load shows the main window once, unfocused; after the user hides it, neither
// later loads nor the fallback timer show it again, so shows stays 1.
TEST(Reveal, FirstPageLoadShowsOnceAndTheTimerDoesNothing) {
    Fixture f;
    EXPECT_FALSE(f.main().visible);
    f.shell.advance(1000ms);
    f.app->on_page_loaded("kelo", "https://example.com/");
    f.shell.advance();
    EXPECT_TRUE(f.main().visible);
    EXPECT_FALSE(f.main().focused);
    f.shell.hide("kelo");  // the user hides it while pages keep loading
    f.app->on_page_loaded("kelo", "https://example.com/next");
    f.shell.advance(5000ms);
    EXPECT_FALSE(f.main().visible);
    EXPECT_EQ(f.main().shows, 1);
}

// about:blank loads, whatever their letter case, count as nothing loaded; the fallback fires at
// exactly 3000 ms, hidden at 2999 and shown one millisecond later.
TEST(Reveal, FallbackAfterThreeSecondsWhenNothingLoads) {
    Fixture f;
    f.app->on_page_loaded("kelo", "about:blank");
    f.app->on_page_loaded("kelo", "ABOUT:blank");
    f.shell.advance(2999ms);
    EXPECT_FALSE(f.main().visible);
    f.shell.advance(1ms);
    EXPECT_TRUE(f.main().visible);
}

// With start_to_tray, neither a page load nor the timer reveals the window.
TEST(Reveal, StartToTrayArmsNothing) {
    Fixture f(R"(,"start_to_tray":true)");
    f.app->on_page_loaded("kelo", "https://example.com/");
    f.shell.advance(10s);
    EXPECT_FALSE(f.main().visible);
}

// After mark_user_decided, toggle shows when no window is visible and hides otherwise, and a later
// page load no longer reveals anything.
TEST(Reveal, UserDecisionWinsTheRace) {
    Fixture f;
    f.app->visibility().mark_user_decided();
    f.app->visibility().toggle();  // none visible: shows all
    EXPECT_TRUE(f.main().visible);
    f.app->visibility().toggle();
    EXPECT_FALSE(f.main().visible);
    f.app->on_page_loaded("kelo", "https://example.com/");
    f.shell.advance(5s);
    EXPECT_FALSE(f.main().visible);
}

// fullscreen applies only on the first reveal; after the user leaves it and a close hides the
// window, show_all shows it without fullscreen.
TEST(Visibility, FullscreenOnFirstShowOnly) {
    Fixture f(R"(,"fullscreen":false)");
    f.app->on_page_loaded("kelo", "https://example.com/");
    f.shell.advance();
    EXPECT_FALSE(f.main().fullscreen);

    Fixture g(R"(,"fullscreen":true)");
    g.app->on_page_loaded("kelo", "https://example.com/");
    g.shell.advance();
    EXPECT_TRUE(g.main().fullscreen);
    g.shell.set_fullscreen("kelo", false);  // the user leaves fullscreen
    g.app->on_close_requested("kelo");
    g.shell.advance(1s);
    g.app->visibility().show_all();
    EXPECT_TRUE(g.main().visible);
    EXPECT_FALSE(g.main().fullscreen);
}

// Toggle also restores a minimized window, shows it and focuses it.
TEST(Visibility, ToggleShowsMinimizedWindows) {
    Fixture f;
    f.shell.show("kelo");
    f.main().minimized = true;
    f.app->visibility().toggle();
    EXPECT_FALSE(f.main().minimized);
    EXPECT_TRUE(f.main().visible);
    EXPECT_TRUE(f.main().focused);
}

// Closing the main window is taken over (true) and ends the startup reveal; fullscreen ends at
// once, but the hide comes only at 900 ms, so the window is still visible at 899.
TEST(CloseToHide, HidesTheMainWindowAndWaitsForFullscreenToEnd) {
    Fixture f;
    f.shell.show("kelo");
    f.main().fullscreen = true;
    EXPECT_TRUE(f.app->on_close_requested("kelo"));
    EXPECT_TRUE(f.app->visibility().startup_reveal_done());
    f.shell.advance(899ms);
    EXPECT_FALSE(f.main().fullscreen);
    EXPECT_TRUE(f.main().visible);
    f.shell.advance(1ms);
    EXPECT_FALSE(f.main().visible);
}

// Only "kelo" is taken over, and only while hide_on_close is on; otherwise the hook returns false.
TEST(CloseToHide, OnlyTheMainWindowAndOnlyWhenAsked) {
    Fixture f;
    EXPECT_FALSE(f.app->on_close_requested("kelo-1"));
    Fixture closes(R"(,"hide_on_close":false)");
    EXPECT_FALSE(closes.app->on_close_requested("kelo"));
}

// An https address is saved on close and on exit; about:blank keeps the earlier one, and with no
// main window nothing is written.
TEST(LastUrl, SavedOnCloseAndExitForHttpOnly) {
    Fixture f;
    f.main().url = "https://example.com/a";
    f.app->on_close_requested("kelo");
    EXPECT_EQ(f.last_url_file(), "https://example.com/a");
    f.main().url = "about:blank";
    f.app->on_exit();
    EXPECT_EQ(f.last_url_file(), "https://example.com/a");
    f.main().url = "https://example.com/b";
    f.app->on_exit();
    EXPECT_EQ(f.last_url_file(), "https://example.com/b");
    f.shell.windows.erase("kelo");
    f.app->on_exit();  // nothing to save once the main window is gone
    EXPECT_EQ(f.last_url_file(), "https://example.com/b");
}

// Both restore_last_url off and incognito keep the file from being created.
TEST(LastUrl, NeverSavedWhenRestoreIsOff) {
    for (const char* extra : {R"(,"restore_last_url":false)", R"(,"incognito":true)"}) {
        Fixture f(extra);
        f.main().url = "https://example.com/a";
        f.app->on_close_requested("kelo");
        f.app->on_exit();
        EXPECT_EQ(f.last_url_file(), std::nullopt) << extra;
    }
}

// A file placed where the data folder should be makes the save fail; on_exit only prints a line
// beginning with this message, which rfind from position 0 checks.
TEST(LastUrl, AnUnwritableFolderOnlyPrints) {
    Fixture f;
    ASSERT_TRUE(write_state_file(f.home.root() / "data", "a file where the folder should be").ok());
    f.main().url = "https://example.com/a";
    testing::internal::CaptureStderr();
    f.app->on_exit();
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[Kelo] Could not save the last URL: ", 0), 0u);
}

// One window: a second launch restores, shows and focuses the main window and ends the startup
// reveal; multi_window: each launch opens a new hidden window, revealed by its own page load or by
// the 3 s fallback, while the main window stays hidden.
TEST(SecondLaunch, FocusesTheMainWindowOrOpensANewOne) {
    Fixture f;
    f.main().minimized = true;
    f.app->on_second_launch();
    EXPECT_TRUE(f.main().visible);
    EXPECT_FALSE(f.main().minimized);
    EXPECT_TRUE(f.main().focused);
    EXPECT_TRUE(f.app->visibility().startup_reveal_done());

    Fixture multi("", R"(,"multi_window":true)");
    multi.app->on_second_launch();
    multi.app->on_second_launch();
    EXPECT_FALSE(multi.main().visible);
    ASSERT_TRUE(multi.shell.has_window("kelo-1"));
    ASSERT_TRUE(multi.shell.has_window("kelo-2"));
    multi.app->on_page_loaded("kelo-1", "https://example.com/");
    EXPECT_TRUE(multi.shell.windows["kelo-1"].visible);
    EXPECT_TRUE(multi.shell.windows["kelo-1"].focused);
    multi.shell.advance(3s);  // the other one shows at the latest now
    EXPECT_TRUE(multi.shell.windows["kelo-2"].visible);
    EXPECT_EQ(multi.shell.windows["kelo-1"].shows, 1);
}

// A popup needs user input in the window and the gesture flag on the request; about:blank and
// sign-in requests open without new_window, other pages of the site only with it, and each input
// allows a single window.
TEST(NewWindows, OnlyAClickOpensOneAndSignInPopupsOpenWithoutNewWindow) {
    const struct {
        const char* what;
        const char* window_extra;
        PopupRequest request;
        bool input;
        bool opens;
    } cases[] = {
        {"blank, clicked", "", {"about:blank", "", true}, true, true},
        {"blank, no input", "", {"about:blank", "", true}, false, false},
        {"blank, the engine saw no gesture", "", {"about:blank", "", false}, true, false},
        {"site page, new_window off", "", {"https://example.com/b", "", true}, true, false},
        {"site page, new_window on", R"(,"new_window":true)", {"https://example.com/b", "", true}, true, true},
        {"new_window on, no input", R"(,"new_window":true)", {"https://example.com/b", "", true}, false, false},
        {"sign-in address", "", {"https://idp.example/oauth/authorize?x=1", "", true}, true, true},
        {"sign-in name", "", {"https://idp.example/start", "signin", true}, true, true},
        {"sign-in, no input", "", {"https://idp.example/oauth/authorize", "", true}, false, false},
    };
    for (const auto& c : cases) {
        Fixture f(c.window_extra);
        if (c.input) f.app->on_user_input("kelo");
        const auto label = f.app->on_new_window_request("kelo", c.request);
        EXPECT_EQ(label.has_value(), c.opens) << c.what;
        // One input, one window.
        if (c.opens) {
            EXPECT_FALSE(f.app->on_new_window_request("kelo", c.request)) << c.what;
        }
    }
}

TEST(PageOrigin, ShownWhileAWindowShowsAnotherSiteAndPopupsFollowTheirHost) {
    Fixture f;  // the site is https://example.com/
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"https://example.com/inbox", ""},
        {"https://mail.example.com/", ""},
        {"http://example.com/", "not secure http://example.com"},  // the site's own, but not over TLS
        {"https://accounts.idp.example:8443/oauth/authorize?x=1", "secure https://accounts.idp.example:8443"},
        {"https://example.com.evil.example/", "secure https://example.com.evil.example"},
        {"about:blank", ""},
        {"kelo://localhost/index.html", ""},
        {"data:text/html,<p>x", "not secure data:"},
    };
    for (const auto& c : cases) {
        f.app->on_address_changed("kelo", c.url);
        EXPECT_EQ(f.shell.page_origins["kelo"], c.shown) << c.url;
    }

    // Fresh input, so the popup below is allowed to open.
    f.app->on_user_input("kelo");
    const auto popup = f.app->on_new_window_request("kelo", {"about:blank", "", true});
    ASSERT_TRUE(popup);
    EXPECT_EQ(f.shell.windows.at(*popup).plan.title, "about:blank");
    f.app->on_address_changed(*popup, "https://phish.example/sign-in");
    // The popup's title follows the host of its page, while the main window keeps the title its
    // page sets.
    EXPECT_EQ(f.shell.windows.at(*popup).plan.title, "phish.example");
    EXPECT_EQ(f.shell.page_origins[*popup], "secure https://phish.example");
    // The main window keeps the title its page gives it.
    const std::string main_title = f.main().plan.title;
    f.app->on_address_changed("kelo", "https://phish.example/");
    EXPECT_EQ(f.main().plan.title, main_title);
}

// Labels keep counting: once kelo-1 is gone, the next window is kelo-2 and kelo-1 is not made
// again.
TEST(WindowLabels, NeverReused) {
    Fixture f("", R"(,"multi_window":true)");
    f.app->on_second_launch();
    f.shell.windows.erase("kelo-1");
    // Removing it from order as well makes the shell forget kelo-1 entirely.
    std::erase(f.shell.order, "kelo-1");
    f.app->on_second_launch();
    EXPECT_TRUE(f.shell.has_window("kelo-2"));
    EXPECT_FALSE(f.shell.has_window("kelo-1"));
}

}  // namespace
}  // namespace kelo
