/*
 * Tests the application menu in three layers: the layout that app_menu builds for each pair of the
 * multi_window and enable_find flags, how MenuHandler turns item ids and standard items into
 * window operations, and how Application::on_setup installs and wires the menu. Menus are compared
 * as text outlines, one line per submenu, built by name and outline. The Handler fixture runs an
 * item on an in-memory shell and returns the shell's log and the scripts it evaluated. The App
 * fixture parses a minimal configuration and runs on_setup, optionally with a shell that refuses
 * to install a menu.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/config/config_parser.h"
#include "lib/app_menu.h"
#include "lib/application.h"
#include "app/desktop/shortcut.h"
#include "config_test_documents.h"
#include "memory_shell.h"
#include "temp_home.h"

namespace kelo {
namespace {

using S = StandardItem;

// Own items show their id and separators show "-"; standard items index the table by enum value,
// so the table's entries must follow StandardItem's order.
std::string name(const MenuItem& item) {
    static const char* const standard[] = {"About",      "Hide",  "Quit",     "Close Window", "Undo",
                                           "Redo",       "Cut",   "Copy",     "Paste",        "Select All",
                                           "Fullscreen", "Minimize", "Maximize"};
    switch (item.kind) {
        case MenuItem::Kind::separator: return "-";
        case MenuItem::Kind::standard: return standard[static_cast<int>(item.standard)];
        case MenuItem::Kind::own: return item.id;
    }
    // Reached only when kind holds a value that none of the cases covers.
    return "?";
}

// "Title: item, item, -, item" per submenu.
std::vector<std::string> outline(const std::vector<Submenu>& menu) {
    std::vector<std::string> lines;
    for (const Submenu& submenu : menu) {
        std::string line = submenu.title + ":";
        // Each item adds " name," and pop_back then drops the last comma, e.g. "View:" then "
        // reload," and " -," gives "View: reload, -"; for a submenu with no items it would drop
        // the colon instead.
        for (const MenuItem& item : submenu.items) line += " " + name(item) + ",";
        line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The four cases cover every pair of the two flags; only File and Edit change, File gaining
// new_window with multi_window and Edit gaining the find group with enable_find.
TEST(AppMenu, SubmenusAndItemsInOrderForEachSetting) {
    const std::string kelo = "Kelo: About, -, Hide, -, Quit";
    const std::string view = "View: reload, -, zoom_in, zoom_out, zoom_reset, -, Fullscreen, -, toggle_devtools";
    const std::string navigation = "Navigation: go_back, go_forward, go_home";
    const std::string window = "Window: Minimize, Maximize, -, always_on_top, -, Close Window";
    const std::string help = "Help: kelo_github_link";
    const std::string file_single = "File: print, -, Close Window, -, clear_cache_restart";
    const std::string file_multi = "File: new_window, -, print, -, Close Window, -, clear_cache_restart";
    const std::string edit_plain = "Edit: Undo, Redo, -, Cut, Copy, Paste, paste_and_match_style, Select All, -, copy_url";
    const std::string edit_find =
        "Edit: Undo, Redo, -, Cut, Copy, Paste, paste_and_match_style, Select All, -, find, find_next, "
        "find_previous, -, copy_url";
    const struct {
        bool multi_window, enable_find;
        std::string file, edit;
    } cases[] = {
        {false, false, file_single, edit_plain},
        {true, false, file_multi, edit_plain},
        {false, true, file_single, edit_find},
        {true, true, file_multi, edit_find},
    };
    for (const auto& c : cases) {
        // The submenus come in a fixed order, Kelo first and Help last, and the five besides File
        // and Edit are the same in every case.
        const std::vector<std::string> expected = {kelo, c.file, c.edit, view, navigation, window, help};
        EXPECT_EQ(outline(app_menu(c.multi_window, c.enable_find)), expected)
            << "multi_window " << c.multi_window << ", enable_find " << c.enable_find;
    }
}

// With both flags on, the map holds every own item by id, 18 in all: 5 in View, 3 in Navigation, 1
// in Window, 1 in Help, 3 in File and 5 in Edit.
TEST(AppMenu, OnlyDeveloperToolsIsDisabled) {
    std::map<std::string, MenuItem> own;
    const auto menu = app_menu(true, true);
    for (const Submenu& submenu : menu)
        for (const MenuItem& item : submenu.items)
            if (item.kind == MenuItem::Kind::own) own[item.id] = item;
    EXPECT_EQ(own.size(), 18u);
    // Every own item is enabled except toggle_devtools.
    for (const auto& [id, item] : own) EXPECT_EQ(item.enabled, id != "toggle_devtools") << id;
    EXPECT_EQ(own["kelo_github_link"].label, "Built with Kelo V3.18.0");
    EXPECT_EQ(own["kelo_github_link"].accelerator, "");
    EXPECT_EQ(own["always_on_top"].accelerator, "");
    EXPECT_EQ(own["paste_and_match_style"].accelerator, "CmdOrCtrl+Shift+Option+V");
    EXPECT_EQ(own["clear_cache_restart"].label, "Clear Cache & Restart");
    // Every accelerator is one the shortcut notation reads, or the desktop would get no key for it.
    for (const auto& [id, item] : own)
        if (!item.accelerator.empty()) {
            // parse_shortcut must accept every non-empty accelerator.
            EXPECT_TRUE(parse_shortcut(item.accelerator).ok()) << id;
        }
    // About carries the label "Kelo", although outline shows it as "About".
    EXPECT_EQ(menu.front().items.front().label, "Kelo");  // About's text
}

TEST(AppMenu, KeysThePageActsOnAreShownButLeftToThePage) {
    // One press, one action: the page's scripts act on these keys, so the menu must not act on them too.
    std::map<std::string, MenuItem> items;
    // Own items are keyed by id and standard items by label plus accelerator, so items that differ
    // in either stay apart; separators are skipped.
    for (const Submenu& submenu : app_menu(true, true))
        for (const MenuItem& item : submenu.items)
            if (item.kind != MenuItem::Kind::separator)
                items[item.kind == MenuItem::Kind::own ? item.id : "standard-" + item.label + item.accelerator] = item;
    std::vector<std::string> left, bound;
    for (const auto& [name, item] : items) {
        // Items without an accelerator count in neither list.
        if (item.accelerator.empty()) continue;
        (item.key_left_to_page ? left : bound).push_back(item.accelerator);
    }
    // Sorting makes the check independent of menu order; both expected lists are written in sorted
    // order.
    std::sort(left.begin(), left.end());
    std::sort(bound.begin(), bound.end());
    EXPECT_EQ(left, (std::vector<std::string>{"CmdOrCtrl+-", "CmdOrCtrl+0", "CmdOrCtrl+=", "CmdOrCtrl+L", "CmdOrCtrl+Q",
                                              "CmdOrCtrl+R", "CmdOrCtrl+W", "CmdOrCtrl+[", "CmdOrCtrl+]", "F11"}));
    EXPECT_EQ(bound, (std::vector<std::string>{"CmdOrCtrl+A", "CmdOrCtrl+C", "CmdOrCtrl+F", "CmdOrCtrl+G", "CmdOrCtrl+N",
                                               "CmdOrCtrl+Option+I", "CmdOrCtrl+P", "CmdOrCtrl+Shift+Backspace", "CmdOrCtrl+Shift+G",
                                               "CmdOrCtrl+Shift+H", "CmdOrCtrl+Shift+Option+V", "CmdOrCtrl+Shift+Z",
                                               "CmdOrCtrl+V", "CmdOrCtrl+X", "CmdOrCtrl+Z"}));
}

// The handler on an in-memory desktop with the windows named, "kelo" first.
struct Handler {
    test::MemoryShell shell;
    AppState state;
    Visibility visibility{shell, shell, false};
    // Counts calls of the callback MenuHandler is given; new_window runs it rather than creating a
    // window in the shell.
    int new_windows = 0;
    // Declared after shell, state and visibility, so those are built before the handler that takes
    // them.
    MenuHandler handler{shell, state, visibility, [this] { ++new_windows; }};

    // Each label becomes a window, and one WindowConfig with the given url_type and url becomes
    // the configuration's first window, the one go_home reads.
    explicit Handler(std::vector<std::string> labels = {"kelo"}, std::string url_type = "web",
                     std::string url = "https://example.com/home") {
        for (const auto& label : labels) EXPECT_TRUE(shell.create_window(WindowPlan{.label = label}).ok());
        WindowConfig entry;
        entry.url_type = std::move(url_type);
        entry.url = std::move(url);
        state.config.windows.push_back(entry);
    }
    // What the item did, as the desktop recorded it.
    std::vector<std::string> run(const std::string& id) {
        // Clearing the log and scripts first leaves only this item's effects; advance then runs
        // anything the item scheduled.
        shell.log.clear();
        shell.scripts.clear();
        handler.on_item(id);
        shell.advance();
        auto done = shell.log;
        // Scripts follow all log entries with a "script " prefix, so an evaluation reads as
        // "evaluate kelo" followed by "script zoomIn()".
        for (const auto& script : shell.scripts) done.push_back("script " + script);
        return done;
    }
};

// menu_target prefers a focused window, then "kelo", then no window at all.
TEST(MenuTarget, FocusedWindowElseMainElseNone) {
    Handler two({"kelo", "kelo-1", "kelo-2"});
    two.shell.windows["kelo-2"].focused = true;
    two.shell.windows["kelo-1"].focused = true;
    // Both kelo-1 and kelo-2 are focused, and kelo-1 wins because it was created first, even
    // though it was focused last.
    EXPECT_EQ(menu_target(two.shell), "kelo-1");  // the first found, in creation order
    EXPECT_EQ(two.run("reload"), std::vector<std::string>{"reload kelo-1"});

    Handler unfocused({"kelo", "kelo-1"});
    EXPECT_EQ(menu_target(unfocused.shell), "kelo");
    EXPECT_EQ(unfocused.run("zoom_in"), (std::vector<std::string>{"evaluate kelo", "script zoomIn()"}));

    // With no "kelo" window and nothing focused there is no target, so every window-bound item
    // does nothing and copy_url leaves the clipboard unset.
    Handler main_gone({"kelo-1"});
    EXPECT_EQ(menu_target(main_gone.shell), std::nullopt);
    for (const char* id : {"reload", "zoom_in", "go_home", "copy_url", "always_on_top", "clear_cache_restart"})
        EXPECT_TRUE(main_gone.run(id).empty()) << id;
    EXPECT_FALSE(main_gone.shell.clipboard);
}

// Each case gets a fresh Handler, so no item sees another's effects; an empty result means nothing
// reached the log or the scripts, as for the disabled toggle_devtools and an unknown id.
TEST(MenuHandler, EachItemsAction) {
    using V = std::vector<std::string>;
    const struct {
        const char* id;
        V done;
    } cases[] = {
        {"reload", {"reload kelo"}},
        {"go_back", {"back kelo"}},
        {"go_forward", {"forward kelo"}},
        {"zoom_in", {"evaluate kelo", "script zoomIn()"}},
        {"zoom_out", {"evaluate kelo", "script zoomOut()"}},
        {"zoom_reset", {"evaluate kelo", "script setZoom(\"100%\")"}},
        {"paste_and_match_style", {"paste-as-plain-text kelo"}},
        {"find", {"evaluate kelo", "script window.keloFind?.open()"}},
        {"find_next", {"evaluate kelo", "script window.keloFind?.next()"}},
        {"find_previous", {"evaluate kelo", "script window.keloFind?.previous()"}},
        {"go_home", {"navigate kelo"}},
        {"always_on_top", {"on-top kelo"}},
        {"clear_cache_restart", {"clear-data kelo"}},
        {"print", {"print kelo"}},
        {"toggle_devtools", {}},
        {"no_such_item", {}},
        {"kelo_github_link", {}},
        {"copy_url", {}},
    };
    for (const auto& c : cases) {
        Handler h;
        EXPECT_EQ(h.run(c.id), c.done) << c.id;
    }
}

// With no windows at all, kelo_github_link still opens kKeloProjectPage and new_window still runs
// the callback.
TEST(MenuHandler, ItemsThatNeedNoWindow) {
    Handler h(std::vector<std::string>{});
    h.run("kelo_github_link");
    EXPECT_EQ(h.shell.opened, std::vector<std::string>{kKeloProjectPage});
    h.run("new_window");
    EXPECT_EQ(h.new_windows, 1);
}

// fail_window_operations makes the shell refuse, and the handler prints one "[Kelo]" line per
// failure to stderr instead of stopping.
TEST(MenuHandler, HistoryFallsBackToThePageAndPrintsItsFailure) {
    Handler h;
    h.shell.fail_window_operations = true;
    testing::internal::CaptureStderr();
    h.run("go_back");
    h.run("reload");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Kelo] Failed to step webview history: refused\n[Kelo] Failed to reload webview: refused\n");
}

TEST(MenuHandler, GoHome) {
    const struct {
        const char* url_type;
        const char* url;
        std::vector<std::string> done;
        const char* address;  // where the window is afterwards
    } cases[] = {
        {"web", "https://example.com/a/../home", {"navigate kelo"}, "https://example.com/home"},
        {"local", "index.html", {"navigate kelo"}, "kelo://localhost/index.html"},
        {"web", "not an address", {"evaluate kelo", "script window.location.href = window.keloConfig.url"}, "start"},
        {"file", "https://example.com/", {"evaluate kelo", "script window.location.href = window.keloConfig.url"}, "start"},
    };
    for (const auto& c : cases) {
        Handler h({"kelo"}, c.url_type, c.url);
        h.shell.windows["kelo"].url = "start";
        EXPECT_EQ(h.run("go_home"), c.done) << c.url;
        EXPECT_EQ(h.shell.windows["kelo"].url, c.address) << c.url;
    }
    // An empty windows list takes the same script route.
    Handler no_entry;
    no_entry.state.config.windows.clear();
    EXPECT_EQ(no_entry.run("go_home"),
              (std::vector<std::string>{"evaluate kelo", "script window.location.href = window.keloConfig.url"}));
}

// copy_url copies the focused window's current address, not the configured one.
TEST(MenuHandler, CopyUrlCopiesTheAddressShownNow) {
    Handler h({"kelo", "kelo-1"});
    h.shell.windows["kelo-1"].focused = true;
    h.shell.windows["kelo-1"].url = "https://example.com/after-redirect?x=1";
    h.run("copy_url");
    EXPECT_EQ(h.shell.clipboard, "https://example.com/after-redirect?x=1");
}

// The first run turns the flag on and the second turns it off, logged as "not-on-top".
TEST(MenuHandler, AlwaysOnTopFlips) {
    Handler h;
    h.run("always_on_top");
    EXPECT_EQ(h.shell.is_always_on_top("kelo"), true);
    EXPECT_EQ(h.run("always_on_top"), std::vector<std::string>{"not-on-top kelo"});
    EXPECT_EQ(h.shell.is_always_on_top("kelo"), false);
}

// The restart happens only when clearing the data succeeds; with clear_data_failure set, restarted
// stays false.
TEST(MenuHandler, RestartsOnlyOnceTheDataIsCleared) {
    Handler cleared;
    cleared.run("clear_cache_restart");
    EXPECT_TRUE(cleared.shell.restarted);

    Handler refused;
    refused.shell.clear_data_failure = "busy";
    refused.run("clear_cache_restart");
    EXPECT_FALSE(refused.shell.restarted);
}

// With kelo-1 focused, each standard item acts on it; hide alone acts on every window, kelo
// included, and alone marks the startup reveal as done.
TEST(MenuHandler, StandardItemsActOnTheTarget) {
    using V = std::vector<std::string>;
    const struct {
        StandardItem item;
        V done;
    } cases[] = {
        {S::close_window, {"close kelo-1"}},  {S::undo, {"undo kelo-1"}},
        {S::redo, {"redo kelo-1"}},           {S::cut, {"cut kelo-1"}},
        {S::copy, {"copy kelo-1"}},           {S::paste, {"paste kelo-1"}},
        {S::select_all, {"select-all kelo-1"}}, {S::fullscreen, {"fullscreen kelo-1"}},
        {S::minimize, {"minimize kelo-1"}},   {S::maximize, {"toggle-maximize kelo-1"}},
        {S::about, {"about Kelo kelo-1"}},    {S::hide, {"hide kelo", "hide kelo-1"}},
    };
    for (const auto& c : cases) {
        Handler h({"kelo", "kelo-1"});
        h.shell.windows["kelo-1"].focused = true;
        // The log is cleared so the window creation in the constructor is not counted.
        h.shell.log.clear();
        h.handler.on_standard_item(c.item);
        EXPECT_EQ(h.shell.log, c.done) << name({.kind = MenuItem::Kind::standard, .standard = c.item});
        EXPECT_EQ(h.visibility.startup_reveal_done(), c.item == S::hide);
    }

    // Fullscreen toggles, so a window already in fullscreen leaves it; quit sets exit status 0.
    Handler h({"kelo"});
    h.shell.windows["kelo"].fullscreen = true;
    h.handler.on_standard_item(S::fullscreen);
    EXPECT_FALSE(h.shell.windows["kelo"].fullscreen);
    h.handler.on_standard_item(S::quit);
    EXPECT_EQ(h.shell.exit_status, 0);

    // With no target, close_window logs nothing, while about still logs, with an empty label after
    // the name.
    Handler none(std::vector<std::string>{});
    none.handler.on_standard_item(S::close_window);
    none.handler.on_standard_item(S::about);  // shown on its own
    EXPECT_EQ(none.shell.log, std::vector<std::string>{"about Kelo "});
}

// The app's setup: the menu for its configuration, before the main window.
struct App {
    test::TempHome home;
    test::MemoryShell shell;
    std::unique_ptr<Application> app;
    Status setup_error;

    // menu_failure, when given, is the message the shell refuses the menu with; on_setup's status
    // is kept for the tests to inspect.
    App(const std::string& window_extra, const std::string& top_extra, std::optional<std::string> menu_failure = {}) {
        shell.app_menu_failure = std::move(menu_failure);
        auto parsed = parse_kelo_config(test::minimal_config(window_extra, top_extra));
        EXPECT_TRUE(parsed.ok());
        app = std::make_unique<Application>(shell, Manifest{.product_name = "T", .identifier = "org.example.t"},
                                            parsed.value());
        setup_error = app->on_setup();
    }
};

// enable_find is a window field and multi_window a top-level one; the installed menu must match
// app_menu for the same flags, and menu events must reach the handler: new_window opens kelo-1,
// zoom_out evaluates in the focused kelo-1, and hide hides the main window.
TEST(MenuSetup, BuiltFromTheConfigurationAndWired) {
    App a(R"(,"enable_find":true)", R"(,"multi_window":true)");
    ASSERT_TRUE(a.setup_error.ok());
    ASSERT_TRUE(a.shell.app_menu);
    EXPECT_EQ(outline(*a.shell.app_menu), outline(app_menu(true, true)));
    a.shell.menu_events.own_item("new_window");
    EXPECT_TRUE(a.shell.has_window("kelo-1"));
    a.shell.windows["kelo-1"].focused = true;
    a.shell.menu_events.own_item("zoom_out");
    EXPECT_EQ(a.shell.scripts.back(), "zoomOut()");
    a.shell.show("kelo");
    a.shell.menu_events.standard_item(S::hide);
    EXPECT_FALSE(a.shell.windows["kelo"].visible);
    EXPECT_TRUE(a.app->visibility().startup_reveal_done());

    App plain("", "");
    ASSERT_TRUE(plain.shell.app_menu);
    EXPECT_EQ(outline(*plain.shell.app_menu), outline(app_menu(false, false)));
}

// on_setup returns the shell's message, and no window exists afterwards.
TEST(MenuSetup, AMenuThatCannotBeMadeStopsSetupBeforeTheMainWindow) {
    App a("", "", "no menu bar");
    ASSERT_FALSE(a.setup_error.ok());
    EXPECT_EQ(a.setup_error.error().message, "no menu bar");
    EXPECT_TRUE(a.shell.windows.empty());
}

}  // namespace
}  // namespace kelo
