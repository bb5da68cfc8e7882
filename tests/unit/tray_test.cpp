/*
 * Tests the tray, its menu and icon handlers, and the activation shortcut against an in-memory
 * shell, with no real desktop. App builds a whole Application over a test::MemoryShell. The
 * optional prepare hook runs before the config is parsed and before on_setup, so fake languages,
 * image files, window icons and injected failures are already in place when setup reads them.
 * ShortcutDesk leaves out the Application and connects ActivationShortcut straight to a Visibility
 * with an injected clock, so debounce tests can move time by exact milliseconds. Stderr is
 * captured around setup so tests can check the diagnostics it prints.
 */
#include <gtest/gtest.h>

#include "app/config/config_parser.h"
#include "lib/activation_shortcut.h"
#include "lib/application.h"
#include "lib/tray.h"
#include "config_test_documents.h"
#include "memory_shell.h"
#include "temp_home.h"

namespace kelo {
namespace {

using namespace std::chrono_literals;
using Event = TrayIconEvent;

// The app set up on an in-memory desktop that `prepare` may furnish first.
struct App {
    // Declared first, so the XDG variables point at a fresh folder before the shell and the app
    // are built. Members are destroyed in reverse order, so the folder is removed only after the
    // app is gone.
    test::TempHome home;
    test::MemoryShell shell;
    // Held by pointer because it can only be built after prepare has run on the shell and the
    // config has been parsed.
    std::unique_ptr<Application> app;
    // The result of on_setup, kept so tests can check ok() or read the error message.
    Status setup_error;
    // Everything on_setup wrote to stderr, such as the no-icon line or an invalid-shortcut
    // message.
    std::string printed;

    // The two strings are JSON fragments handed to test::minimal_config as its window and
    // top-level extras. Each starts with a comma, e.g. R"(,"multi_window":true)".
    explicit App(const std::string& window_extra = "", const std::string& top_extra = "",
                 const std::function<void(test::MemoryShell&)>& prepare = {}) {
        // Runs before anything reads the shell, so whatever prepare sets is what on_setup sees.
        if (prepare) prepare(shell);
        auto parsed = parse_kelo_config(test::minimal_config(window_extra, top_extra));
        // A malformed fragment shows up here as a test failure. EXPECT is used because a
        // constructor cannot stop early the way ASSERT would.
        EXPECT_TRUE(parsed.ok());
        // The product name becomes the tray title, which TrayBuild checks.
        Manifest manifest{.product_name = "Mail Desk", .identifier = "org.example.test", .version = "1.0.0"};
        app = std::make_unique<Application>(shell, manifest, parsed.value());
        // Capture starts only after the Application is built, so printed holds only what on_setup
        // writes.
        testing::internal::CaptureStderr();
        setup_error = app->on_setup();
        printed = testing::internal::GetCapturedStderr();
    }
    // at() throws for an unknown label instead of adding an empty window, so a missing window
    // fails loudly.
    test::MemoryShell::Window& window(const std::string& label = "kelo") { return shell.windows.at(label); }
    // Simulates the desktop reporting a click on the tray menu item with this id.
    void menu(const std::string& id) { shell.tray_events.menu_item(id); }
};

// Only the first language counts. en_US before zh_TW gives English, and zh_SG before zh_TW gives
// simplified Chinese. A TW, HK or MO region wins over the script (zh-Hans-HK is traditional). Case
// and the '-' or '_' separator don't matter, and .UTF-8 and @ suffixes are ignored. zht-TW is not
// zh, and an empty list falls back to English.
TEST(TrayLabels, FirstPreferredLanguageDecides) {
    using L = TrayLabels;
    const struct {
        std::vector<std::string> languages;
        TrayLabels expected;
    } cases[] = {
        {{"zh-Hant-TW"}, L::traditional_chinese}, {{"zh-TW"}, L::traditional_chinese},
        {{"zh_HK"}, L::traditional_chinese},      {{"ZH-MO"}, L::traditional_chinese},
        {{"zh_TW.UTF-8"}, L::traditional_chinese}, {{"zh-Hans-HK"}, L::traditional_chinese},
        {{"zh-Hans-CN"}, L::simplified_chinese},  {{"zh-CN"}, L::simplified_chinese},
        {{"zh"}, L::simplified_chinese},          {{"zh_CN.UTF-8@pinyin"}, L::simplified_chinese},
        {{"en-US"}, L::english},                  {{"ja"}, L::english},
        {{}, L::english},                         {{"en_US", "zh_TW"}, L::english},
        {{"zht-TW"}, L::english},                 {{"zh_SG", "zh_TW"}, L::simplified_chinese},
    };
    // The first language labels a failing case. An empty list prints "(none)" so the vector is
    // never indexed while empty.
    for (const auto& c : cases)
        EXPECT_EQ(choose_tray_labels(c.languages), c.expected) << (c.languages.empty() ? "(none)" : c.languages[0]);
}

// Joins the id=label pairs with ';' so the whole menu, order included, compares as one string. The
// new-window item comes first and appears only when the second argument is true.
TEST(TrayMenu, ItemsInOrderWithNewWindowOnlyForMultiWindow) {
    const auto flatten = [](const std::vector<TrayMenuItem>& items) {
        std::string text;
        for (const auto& item : items) text += item.id + "=" + item.label + ";";
        return text;
    };
    EXPECT_EQ(flatten(tray_menu(TrayLabels::english, false)), "hide_app=Hide;show_app=Show;quit=Quit;");
    EXPECT_EQ(flatten(tray_menu(TrayLabels::english, true)),
              "tray_new_window=New Window;hide_app=Hide;show_app=Show;quit=Quit;");
    EXPECT_EQ(flatten(tray_menu(TrayLabels::simplified_chinese, true)),
              "tray_new_window=新建窗口;hide_app=隐藏;show_app=显示;quit=退出;");
    EXPECT_EQ(flatten(tray_menu(TrayLabels::traditional_chinese, false)), "hide_app=隱藏;show_app=顯示;quit=結束;");
}

TEST(TrayBuild, MadeAtSetupWithTheDesktopsLanguageAndTheProductName) {
    // Languages list zh_TW first, so the labels are traditional Chinese. multi_window adds a
    // fourth item, the new-window entry, labelled in that language.
    App a("", R"(,"multi_window":true)", [](test::MemoryShell& shell) { shell.languages = {"zh_TW", "en"}; });
    ASSERT_TRUE(a.setup_error.ok());
    ASSERT_TRUE(a.shell.tray);
    EXPECT_EQ(a.shell.tray->id, "kelo-tray");
    EXPECT_EQ(a.shell.tray->title, "Mail Desk");
    // Four items: tray_new_window followed by hide, show and quit.
    ASSERT_EQ(a.shell.tray->menu.size(), 4u);
    EXPECT_EQ(a.shell.tray->menu[0].label, "新增視窗");
    // Any earlier tray of ours goes first.
    EXPECT_EQ(a.shell.removed_trays, std::vector<std::string>{"kelo-tray"});
}

// Image choice: a readable configured file wins, then the window icon. With neither, the tray has
// no image and exactly one no-icon line is printed. An empty system_tray_path skips the file even
// when png/icon.png is registered as readable.
TEST(TrayBuild, ImageFromTheConfiguredFileElseTheWindowIconElseNone) {
    const std::string no_icon_line = "[Kelo] No tray icon available; tray will build without an icon.\n";
    const struct {
        const char* path;
        bool file_readable;
        bool window_icon;
        const char* expected_icon;  // nullptr: no image
    } cases[] = {
        {"png/icon.png", true, true, "from-file"},
        {"png/icon.png", false, true, "window-icon"},
        {"", true, true, "window-icon"},
        {"png/icon.png", false, false, nullptr},
        {"", false, false, nullptr},
    };
    for (const auto& c : cases) {
        // Builds the top-level fragment ,"system_tray_path":"<path>". An empty path yields an
        // empty string value.
        const std::string top = std::string(R"(,"system_tray_path":")") + c.path + "\"";
        App a("", top, [&](test::MemoryShell& shell) {
            // An unreadable case simply leaves the path out of the shell's image files.
            if (c.file_readable) shell.image_files["png/icon.png"] = TrayImage{.icon_name = "from-file"};
            shell.window_icon = c.window_icon ? std::optional(TrayImage{.icon_name = "window-icon"}) : std::nullopt;
        });
        // Labels every assertion in this iteration with its path and readability, since the loop
        // shares one test.
        const std::string what = std::string(c.path) + (c.file_readable ? " readable" : " unreadable");
        ASSERT_TRUE(a.setup_error.ok()) << what;
        ASSERT_TRUE(a.shell.tray) << what;
        if (c.expected_icon) {
            ASSERT_TRUE(a.shell.tray->image) << what;
            EXPECT_EQ(a.shell.tray->image->icon_name, c.expected_icon) << what;
            // Once an image is found, the no-icon line must not be printed.
            EXPECT_EQ(a.printed.find(no_icon_line), std::string::npos) << what;
        } else {
            EXPECT_FALSE(a.shell.tray->image) << what;
            EXPECT_NE(a.printed.find(no_icon_line), std::string::npos) << what;
        }
    }
}

TEST(TrayBuild, OffForThisPlatformOnlyRemovesOurs) {
    // The tray is turned off for linux only. The test expects no tray, setup still succeeds, and
    // an earlier kelo-tray is still removed.
    App a("", R"(,"system_tray":{"macos":true,"linux":false,"windows":true})");
    EXPECT_TRUE(a.setup_error.ok());
    EXPECT_FALSE(a.shell.tray);
    EXPECT_EQ(a.shell.removed_trays, std::vector<std::string>{"kelo-tray"});
}

TEST(TrayBuild, AFailureEndsTheSetup) {
    // A tray failure from the shell is fatal to setup, and its message passes through unchanged.
    App a("", "", [](test::MemoryShell& shell) { shell.tray_failure = "no bus"; });
    ASSERT_FALSE(a.setup_error.ok());
    EXPECT_EQ(a.setup_error.error().message, "no bus");
}

TEST(TrayMenuHandler, HideAndShowDecideTheRaceAndActOnEveryWindow) {
    // multi_window lets the tray menu open kelo-1. hide_app counts as the user's decision, so
    // startup_reveal_done becomes true and the automatic reveal stays away. show_app shows every
    // window, restores the minimized one and focuses the main window. An unknown id changes
    // nothing.
    App a("", R"(,"multi_window":true)");
    a.menu("tray_new_window");
    ASSERT_TRUE(a.shell.has_window("kelo-1"));
    a.shell.show("kelo-1");
    a.menu("hide_app");
    EXPECT_TRUE(a.app->visibility().startup_reveal_done());
    EXPECT_FALSE(a.window().visible);
    EXPECT_FALSE(a.window("kelo-1").visible);
    a.shell.advance(5s);  // the automatic reveal stands down
    EXPECT_FALSE(a.window().visible);

    // Minimized first, so show_app must also restore kelo-1, not only make it visible.
    a.window("kelo-1").minimized = true;
    a.menu("show_app");
    EXPECT_TRUE(a.window().visible);
    EXPECT_TRUE(a.window("kelo-1").visible);
    EXPECT_FALSE(a.window("kelo-1").minimized);
    EXPECT_TRUE(a.window().focused);

    // Cleared so the empty check below sees only what the unknown id caused.
    a.shell.log.clear();
    a.menu("kelo_github_link");
    EXPECT_TRUE(a.shell.log.empty());
    EXPECT_FALSE(a.shell.exit_status);
}

TEST(TrayMenuHandler, QuitSavesTheStateThenExits) {
    // Both values of fullscreen are run. The saved flags include every part, with fullscreen only
    // when the window is configured fullscreen, and the exit status is 0. hide_app runs first to
    // show that the visible part is still saved while hidden.
    for (const bool fullscreen : {false, true}) {
        App a(std::string(R"(,"fullscreen":)") + (fullscreen ? "true" : "false"));
        a.menu("hide_app");
        a.menu("quit");
        ASSERT_TRUE(a.shell.saved_flags) << fullscreen;
        const WindowStateFlags& flags = *a.shell.saved_flags;
        EXPECT_TRUE(flags.size && flags.position && flags.maximized && flags.visible && flags.decorations);
        EXPECT_EQ(flags.fullscreen, fullscreen);
        EXPECT_EQ(a.shell.exit_status, 0);
    }
}

TEST(TrayIconHandler, OnlyALeftClickReleaseToggles) {
    App a;
    // Every event except a left-button click release is ignored, including a left press, a double
    // click and hover moves.
    const Event ignored[] = {
        {Event::Kind::click, Event::Button::left, Event::ButtonState::down},
        {Event::Kind::click, Event::Button::right, Event::ButtonState::up},
        {Event::Kind::click, Event::Button::middle, Event::ButtonState::up},
        {Event::Kind::double_click, Event::Button::left, Event::ButtonState::up},
        {Event::Kind::enter, Event::Button::left, Event::ButtonState::up},
        {Event::Kind::move, Event::Button::left, Event::ButtonState::up},
        {Event::Kind::leave, Event::Button::left, Event::ButtonState::up},
    };
    for (const Event& event : ignored) a.shell.tray_events.icon(event);
    // Still false after these events, so none of them counted as user action that settles the
    // startup reveal.
    EXPECT_FALSE(a.app->visibility().startup_reveal_done());
    EXPECT_FALSE(a.window().visible);

    const Event left_up{Event::Kind::click, Event::Button::left, Event::ButtonState::up};
    a.shell.tray_events.icon(left_up);  // nothing visible yet: shows and focuses
    EXPECT_TRUE(a.app->visibility().startup_reveal_done());
    EXPECT_TRUE(a.window().visible);
    EXPECT_TRUE(a.window().focused);
    // Now a window is visible, so the same release hides it. The 5 s advance checks that the
    // settled startup reveal does not bring it back.
    a.shell.tray_events.icon(left_up);
    EXPECT_FALSE(a.window().visible);
    a.shell.advance(5s);
    EXPECT_FALSE(a.window().visible);
}

// Modifier names are case-insensitive and have aliases: CmdOrCtrl, Control and Ctrl set control,
// Option sets alt, and Cmd, Super and Meta set super. Spaces around names are trimmed. Keys are
// normalised, e.g. Return to Enter, Esc to Escape, ArrowUp to Up, ',' to Comma and q to Q. A
// repeated modifier is accepted.
TEST(ShortcutParse, Notation) {
    // Builds a Shortcut in the field order control, shift, alt, alt_graph, super, key, which keeps
    // the table compact.
    const auto shortcut = [](bool control, bool shift, bool alt, bool alt_graph, bool super, std::string key) {
        return Shortcut{control, shift, alt, alt_graph, super, std::move(key)};
    };
    const struct {
        const char* text;
        Shortcut expected;
    } valid[] = {
        {"CmdOrCtrl+Shift+K", shortcut(true, true, false, false, false, "K")},
        {"commandorcontrol+alt+space", shortcut(true, false, true, false, false, "Space")},
        {"Control+Option+F12", shortcut(true, false, true, false, false, "F12")},
        {"Super+Return", shortcut(false, false, false, false, true, "Enter")},
        {"Cmd+Esc", shortcut(false, false, false, false, true, "Escape")},
        {"Meta+AltGr+7", shortcut(false, false, false, true, true, "7")},
        {" Ctrl + Plus ", shortcut(true, false, false, false, false, "Plus")},
        {"Ctrl+,", shortcut(true, false, false, false, false, "Comma")},
        {"Shift+ArrowUp", shortcut(false, true, false, false, false, "Up")},
        {"F24", shortcut(false, false, false, false, false, "F24")},
        {"Ctrl+Ctrl+q", shortcut(true, false, false, false, false, "Q")},
    };
    for (const auto& c : valid) {
        const auto parsed = parse_shortcut(c.text);
        // ASSERT leaves the test on a failed parse, so value() is never read from an error.
        ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().message;
        EXPECT_EQ(parsed.value(), c.expected) << c.text;
    }
    // Each rejection has its own message: an empty name around '+', a trailing '+', only
    // modifiers, an unknown modifier, a key before the last position, function keys outside F1 to
    // F24, a multi-letter key, or blank input.
    const struct {
        const char* text;
        const char* error;
    } invalid[] = {
        {"Ctrl+", "a key must follow the last '+'"},
        {"+K", "an empty name before a '+'"},
        {"Ctrl++K", "an empty name before a '+'"},
        {"Ctrl+Shift", "no key after the modifiers"},
        {"Ctrl+Hyper+K", "unknown modifier 'Hyper'"},
        {"K+Ctrl", "'K' is a key, and only the last name may be one"},
        {"Ctrl+F25", "unknown key 'F25'"},
        {"Ctrl+F0", "unknown key 'F0'"},
        {"Ctrl+KK", "unknown key 'KK'"},
        {"  ", "the shortcut is empty"},
    };
    for (const auto& c : invalid) {
        const auto parsed = parse_shortcut(c.text);
        ASSERT_TRUE(!parsed.ok()) << c.text;
        EXPECT_EQ(parsed.error().message, c.error) << c.text;
    }
}

// A shortcut set up on a desktop whose main window is visible, with time in the test's hands.
struct ShortcutDesk {
    test::MemoryShell shell;
    // Declared after shell, so it is built from an already constructed shell.
    Visibility visibility{shell, shell, false};
    // A fake clock starting at the epoch. The shortcut reads it through the lambda given to
    // set_up, and it moves only through press, release or direct edits.
    std::chrono::steady_clock::time_point now{};
    std::unique_ptr<ActivationShortcut> shortcut;
    std::string printed;

    explicit ShortcutDesk(const std::string& text = "CmdOrCtrl+Shift+K",
                          const std::function<void(test::MemoryShell&)>& prepare = {}) {
        if (prepare) prepare(shell);
        // The main window exists and is visible before set_up, so the first accepted press hides
        // it.
        EXPECT_TRUE(shell.create_window({.label = "kelo"}).ok());
        shell.show("kelo");
        testing::internal::CaptureStderr();
        // The clock lambda captures this, so a desk must not be moved while its shortcut lives.
        shortcut = ActivationShortcut::set_up(shell, visibility, text, "Kelo Test", [this] { return now; });
        printed = testing::internal::GetCapturedStderr();
    }
    // A window the shell does not know reads as hidden.
    bool visible() { return shell.is_visible("kelo").value_or(false); }
    // The desktop reports the bound shortcut's keys going down `after` the previous report,
    // and coming up.
    void press(std::chrono::milliseconds after) {
        now += after;
        // Always reports the first bound shortcut. at(0) throws if nothing was bound.
        shell.shortcut_events.pressed(shell.bound_shortcuts.at(0));
    }
    void release(std::chrono::milliseconds after) {
        now += after;
        shell.shortcut_events.released(shell.bound_shortcuts.at(0));
    }
};

// A valid shortcut prints nothing and binds exactly one parsed Shortcut. Each failure prints one
// line and leaves nothing bound. A parse error stops before the facility starts. A facility
// failure leaves no pressed handler. A bind failure comes after the facility started, so a handler
// exists.
TEST(ActivationShortcut, SetUpBindsTheParsedShortcutOrPrintsWhy) {
    ShortcutDesk bound;
    EXPECT_EQ(bound.printed, "");
    EXPECT_EQ(bound.shell.bound_shortcuts, (std::vector<Shortcut>{{.control = true, .shift = true, .key = "K"}}));

    const struct {
        const char* text;
        std::function<void(test::MemoryShell&)> prepare;
        const char* printed;
        bool facility_started;
    } failures[] = {
        {"Ctrl+", {}, "[Kelo] Invalid activation shortcut 'Ctrl+': a key must follow the last '+'\n", false},
        {"Ctrl+K", [](test::MemoryShell& s) { s.shortcut_facility_failure = "not X11"; },
         "[Kelo] Failed to register global shortcut plugin 'Ctrl+K': not X11; continuing without it.\n", false},
        {"Ctrl+K", [](test::MemoryShell& s) { s.shortcut_bind_failure = "taken"; },
         "[Kelo] Failed to bind global shortcut 'Ctrl+K': taken\n", true},
    };
    for (const auto& c : failures) {
        ShortcutDesk desk(c.text, c.prepare);
        EXPECT_EQ(desk.printed, c.printed);
        // pressed is a callable. Whether it is set shows whether the shortcut facility was
        // started.
        EXPECT_EQ(static_cast<bool>(desk.shell.shortcut_events.pressed), c.facility_started) << c.printed;
        EXPECT_TRUE(desk.shell.bound_shortcuts.empty());
    }
}

// The description given to the desktop is "Show or hide" plus the product name. bound prints the
// desktop's own key text, or asks the user to set the keys when that text is empty. unbound prints
// either the command to bind by hand or, when the command is an Error, says the shortcut does
// nothing.
TEST(ActivationShortcut, PrintsHowTheDesktopBoundItOrTheCommandToBindByHand) {
    ShortcutDesk desk;
    EXPECT_EQ(desk.shell.shortcut_descriptions, std::vector<std::string>{"Show or hide Kelo Test"});
    // Captures stderr around a single report, so each case compares only its own line.
    const auto printed = [&desk](const std::function<void(ShortcutEvents&)>& report) {
        testing::internal::CaptureStderr();
        report(desk.shell.shortcut_events);
        return testing::internal::GetCapturedStderr();
    };
    const Shortcut keys = desk.shell.bound_shortcuts.at(0);
    const struct {
        std::function<void(ShortcutEvents&)> report;
        const char* printed;
    } cases[] = {
        {[&](ShortcutEvents& e) { e.bound(keys, "Ctrl+Shift+K"); },
         "[Kelo] The desktop bound the global shortcut Ctrl+Shift+K (Ctrl+Shift+K).\n"},
        {[&](ShortcutEvents& e) { e.bound(keys, ""); },
         "[Kelo] The desktop took the global shortcut Ctrl+Shift+K without keys yet; set Ctrl+Shift+K for it in the "
         "desktop's keyboard settings.\n"},
        {[&](ShortcutEvents& e) { e.unbound(keys, "no portal", std::string("app-toggle --now")); },
         "[Kelo] The desktop binds no global shortcut here (no portal). To show and hide Kelo Test with Ctrl+Shift+K, "
         "bind Ctrl+Shift+K in the desktop's keyboard settings to the command: app-toggle --now\n"},
        {[&](ShortcutEvents& e) { e.unbound(keys, "no portal", Error{"no command reaches it"}); },
         "[Kelo] The desktop binds no global shortcut here (no portal), and no command reaches it; Ctrl+Shift+K does "
         "nothing.\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(printed(c.report), c.printed);
}

// A press is ignored within 300 ms of setup or of the last accepted press. Trace: the press at 299
// ms is ignored. At 300 ms the press hides the window and settles the reveal. At 400 ms it is
// ignored. At 600 ms it is 300 ms after the accepted press and shows the window, though only 200
// ms after the ignored one.
TEST(ActivationShortcut, DebouncedFromSetupAndBetweenPresses) {
    ShortcutDesk desk;
    desk.press(299ms);  // too soon after setup
    desk.release(0ms);
    EXPECT_TRUE(desk.visible());
    EXPECT_FALSE(desk.visibility.startup_reveal_done());
    desk.press(1ms);  // 300 ms after setup
    desk.release(50ms);
    EXPECT_FALSE(desk.visible());
    EXPECT_TRUE(desk.visibility.startup_reveal_done());
    desk.press(50ms);  // a second press within 300 ms
    desk.release(50ms);
    EXPECT_FALSE(desk.visible());
    desk.press(150ms);  // measured from the last accepted press, not the ignored one
    EXPECT_TRUE(desk.visible());
}

TEST(ActivationShortcut, OnePressTogglesOnceHoweverLongItIsHeld) {
    // Presses that arrive while the keys are still down are ignored, even long past 300 ms. After
    // a release, the next press toggles again, and a late release toggles nothing.
    ShortcutDesk desk;
    desk.press(1s);
    EXPECT_FALSE(desk.visible());
    // The keyboard repeats the press while the keys stay down: 2.5 s of it.
    for (int i = 0; i < 60; ++i) desk.press(40ms);
    EXPECT_FALSE(desk.visible());
    desk.release(10ms);
    desk.press(1s);
    EXPECT_TRUE(desk.visible());
    desk.release(3s);  // held longer than the debounce: the release toggles nothing
    EXPECT_TRUE(desk.visible());
}

TEST(ActivationShortcut, AnotherShortcutDoesNotToggle) {
    // A different Shortcut, Ctrl+K instead of Ctrl+Shift+K, pressed after the debounce leaves the
    // window shown and the reveal pending.
    ShortcutDesk desk;
    desk.now += 1s;
    desk.shell.shortcut_events.pressed({.control = true, .key = "K"});
    EXPECT_TRUE(desk.visible());
    EXPECT_FALSE(desk.visibility.startup_reveal_done());
}

TEST(ActivationShortcut, TheAppBindsTheFirstWindowsShortcut) {
    // The Application binds activation_shortcut from the window fragment. With none configured, no
    // facility is started and pressed stays empty. An invalid one is only printed, and setup still
    // succeeds.
    App a(R"(,"activation_shortcut":"Alt+F2")");
    EXPECT_EQ(a.shell.bound_shortcuts, (std::vector<Shortcut>{{.alt = true, .key = "F2"}}));
    App none;
    EXPECT_FALSE(none.shell.shortcut_events.pressed);
    App invalid(R"(,"activation_shortcut":"Alt+Nope")");
    EXPECT_TRUE(invalid.setup_error.ok());  // only printed
    EXPECT_NE(invalid.printed.find("[Kelo] Invalid activation shortcut 'Alt+Nope': unknown key 'Nope'\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kelo
