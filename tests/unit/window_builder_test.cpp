/*
 * Checks how window_plan turns a parsed config and a WindowRequest into a WindowPlan: size,
 * minimum size, injected scripts, start address, sign-in, title bar, title and settings. It also
 * checks how open_configured_window and build_window hand that plan to a test::MemoryShell.
 * state_with builds an AppState from the minimal config plus extras, with a fixed identifier and
 * product name. plan_for asks for the first window's URL under a chosen label and optional monitor
 * size. Most tests create a TempHome first, because planning reads saved state from the data
 * folder and creates the config folder, and both must land in a throwaway location.
 */
#include <gtest/gtest.h>

#include "util/state_files.h"
#include "app/config/config_parser.h"
#include "app/window/page_modules.h"
#include "app/window/session_files.h"
#include "app/window/window_builder.h"
#include "app/window/window_title.h"
#include "config_test_documents.h"
#include "memory_shell.h"
#include "temp_home.h"

namespace kelo {
namespace {

// Also names the data folder the saved-state files are written under, so the planner reads them
// back from there.
constexpr const char* kId = "org.example.test";

// Returns a heap-allocated state, so tests can edit config fields after parsing and before
// planning.
std::unique_ptr<AppState> state_with(const std::string& window_extra, const std::string& top_extra = "") {
    auto state = std::make_unique<AppState>();
    auto parsed = parse_kelo_config(test::minimal_config(window_extra, top_extra));
    EXPECT_TRUE(parsed.ok()) << parsed.error().message;
    state->config = parsed.value();
    // The identifier and product name decide the data and config folder names the tests check.
    state->manifest.identifier = kId;
    state->manifest.product_name = "Test";
    return state;
}

// The label "kelo" plans the main window. Any other label plans a further window, which gets no
// restored address, no sign-in and no saved title-bar colour.
WindowPlan plan_for(const AppState& state, const std::string& label = "kelo",
                    std::optional<MonitorSize> monitor = std::nullopt) {
    auto plan = window_plan(state, {.start = state.first_window().url, .label = label}, monitor);
    EXPECT_TRUE(plan.ok());
    return plan.value();
}

// The tested size is 1440x900. On a 1280x800 monitor it shrinks to 1280 by 760, the monitor height
// less 40. A monitor that is larger, absent, only 40 tall or 0 wide leaves the size unchanged.
TEST(WindowPlan, SizeIsClampedToTheMonitor) {
    test::TempHome home;
    const auto state = state_with("");
    const struct {
        std::optional<MonitorSize> monitor;
        double width, height;
    } cases[] = {
        {MonitorSize{1280, 800}, 1280, 760},
        {std::nullopt, 1440, 900},
        {MonitorSize{2560, 1440}, 1440, 900},
        {MonitorSize{1280, 40}, 1440, 900},
        {MonitorSize{0, 800}, 1440, 900},
    };
    for (const auto& c : cases) {
        const WindowPlan plan = plan_for(*state, "kelo", c.monitor);
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
    }
}

TEST(WindowPlan, MinimumSizeUsesConfiguredValues) {
    test::TempHome home;
    EXPECT_FALSE(plan_for(*state_with("")).min_size);
    // The minimum width comes from the configured width even though the monitor clamped the window
    // width to 1280.
    const auto plan = plan_for(*state_with(R"(,"min_height":500)"), "kelo", MonitorSize{1280, 800});
    ASSERT_TRUE(plan.min_size);
    EXPECT_EQ(plan.min_size->first, 1440);  // the configured width, not the clamped one
    EXPECT_EQ(plan.min_size->second, 500);
}

TEST(WindowPlan, ScriptsInOrderWithTheirConditions) {
    test::TempHome home;
    // Each script by the module it is ("every_frame" for the one script of every frame, "extra" for anything
    // else), with "*" for one that runs in every frame, "+" for one installed once the document is parsed and "!"
    // for the user's own.
    auto names = [](const WindowPlan& plan) {
        std::vector<std::string> out;
        for (const auto& script : plan.scripts) {
            // The every-frame script is found by its opening assignment. Anything matching no
            // module's source is counted as an extra script.
            std::string name = script.source.starts_with("window.keloConfig = ") ? "every_frame" : "extra";
            for (const PageModule& module : page_modules())
                if (script.source == module.source()) name = module.name;
            out.push_back(name + (script.all_frames ? "*" : "") + (script.once_parsed ? "+" : "") +
                          (script.configured ? "!" : ""));
        }
        return out;
    };
    const auto plain = plan_for(*state_with(""));
    EXPECT_EQ(names(plain),
              (std::vector<std::string>{"every_frame*", "style_injector", "toast+", "fullscreen_bridge+",
                                        "shared_functions", "fullscreen_keys", "notification_bridge",
                                        "notification_delivery+", "frame_links", "download_links+", "link_routing+",
                                        "keyboard_shortcuts+", "context_menu+", "drag_strip+", "site_styles+",
                                        "theme_watcher+"}));
    // The script of every frame: the configuration, the site, then the modules of every frame in their order,
    // each whole but for its own sourceURL, and one sourceURL for all.
    const std::string& every_frame = plain.scripts[0].source;
    // An rfind at position 0 is a starts-with check. The configuration JSON opens with the
    // window's URL.
    EXPECT_EQ(every_frame.rfind("window.keloConfig = {\"url\":\"https://example.com/\"", 0), 0u);
    // at marks where the site line ends. The modules of every frame must appear after it, in
    // order.
    std::size_t at = every_frame.find("}\n;\nObject.defineProperty(window, \"keloSite\", {value: \"example.com\"})\n;\n");
    ASSERT_NE(at, std::string::npos);  // nothing between the JSON and the site
    // Each module body, cut before its own sourceURL, is searched from at, and at then moves past
    // the match. This enforces both presence and order.
    for (const std::string_view name : {"popup_rules", "sign_in_rules", "frame_bridge"}) {
        std::string_view body = page_module(name);
        body = body.substr(0, body.rfind("//# sourceURL="));
        const std::size_t found = every_frame.find(body, at);
        ASSERT_NE(found, std::string::npos) << name;
        EXPECT_GT(found, at) << name;
        at = found + body.size();
    }
    EXPECT_TRUE(every_frame.ends_with("\n//# sourceURL=kelo/every_frame.js\n"));
    // The merged script keeps no module's own sourceURL, only the shared one at the end.
    EXPECT_EQ(every_frame.find("//# sourceURL=kelo/popup_rules.js"), std::string::npos);

    // enable_find adds find_panel after style_injector, transparent_title_bar adds
    // title_bar_color, and extra_init_script comes last, marked as configured.
    auto every = state_with(R"(,"enable_find":true,"transparent_title_bar":true)");
    every->config.extra_init_script = "window.extra = 1";
    EXPECT_EQ(names(plan_for(*every)),
              (std::vector<std::string>{"every_frame*", "style_injector", "find_panel+", "toast+", "fullscreen_bridge+",
                                        "shared_functions", "fullscreen_keys", "notification_bridge",
                                        "notification_delivery+", "frame_links", "download_links+", "link_routing+",
                                        "keyboard_shortcuts+", "context_menu+", "drag_strip+", "site_styles+",
                                        "theme_watcher+", "title_bar_color+", "extra!"}));
    // A hidden title bar has no colour to sample.
    EXPECT_EQ(names(plan_for(*state_with(R"(,"transparent_title_bar":true,"hide_title_bar":true)"))), names(plain));
}

TEST(PageModules, EachIsNamedInThePagesConsole) {
    // Each module can be looked up by its own name and ends with a sourceURL built from that name.
    // An unknown name gives an empty string.
    for (const PageModule& module : page_modules()) {
        EXPECT_EQ(page_module(module.name), module.source());
        EXPECT_TRUE(module.source().ends_with("\n//# sourceURL=kelo/" + std::string(module.name) + ".js\n"))
            << module.name;
    }
    EXPECT_EQ(page_module("no_such_module"), "");
}

TEST(WindowPlan, StartAddress) {
    test::TempHome home;
    // The trailing newline in the saved file is trimmed. The address is restored only for the main
    // window, and not when incognito is on or restore_last_url is false.
    ASSERT_TRUE(write_state_file(home.data(kId) / kLastUrlFile, "https://example.com/inbox\n").ok());
    EXPECT_EQ(plan_for(*state_with("")).start_url, "https://example.com/inbox");
    EXPECT_EQ(plan_for(*state_with(""), "kelo-1").start_url, "https://example.com/");
    EXPECT_EQ(plan_for(*state_with(R"(,"incognito":true)")).start_url, "https://example.com/");
    EXPECT_EQ(plan_for(*state_with(R"(,"restore_last_url":false)")).start_url, "https://example.com/");

    ASSERT_TRUE(write_state_file(home.data(kId) / kLastUrlFile, "file:///etc/passwd").ok());
    // A saved file: address is not restored, and the configured URL is used.
    EXPECT_EQ(plan_for(*state_with("")).start_url, "https://example.com/");

    auto local = state_with("");
    local->config.windows[0].url_type = "local";
    local->config.windows[0].url = "index.html";
    EXPECT_EQ(plan_for(*local).start_url, "kelo://localhost/index.html");
}

TEST(WindowPlan, SignInStartsBlankAndLoadsTheSiteItself) {
    test::TempHome home;
    // With basic_auth, the main window of a web site starts on about:blank. sign_in carries the
    // host and address to load, along with which of the two options asked for it.
    const auto basic = plan_for(*state_with("", R"(,"basic_auth":true)"));
    EXPECT_EQ(basic.start_url, "about:blank");
    ASSERT_TRUE(basic.sign_in);
    EXPECT_EQ(basic.sign_in->host, "example.com");
    EXPECT_EQ(basic.sign_in->address, "https://example.com/");
    EXPECT_TRUE(basic.sign_in->basic_auth);
    EXPECT_FALSE(basic.sign_in->ignore_certificate_errors);

    const auto certificates = plan_for(*state_with(R"(,"ignore_certificate_errors":true)"));
    ASSERT_TRUE(certificates.sign_in);
    EXPECT_TRUE(certificates.sign_in->ignore_certificate_errors);
    EXPECT_FALSE(certificates.sign_in->basic_auth);

    // Only the main window of a web site; further windows load as usual.
    EXPECT_FALSE(plan_for(*state_with("", R"(,"basic_auth":true)"), "kelo-1").sign_in);
    EXPECT_EQ(plan_for(*state_with("", R"(,"basic_auth":true)"), "kelo-1").start_url, "https://example.com/");
    EXPECT_FALSE(plan_for(*state_with("")).sign_in);
    auto local = state_with("", R"(,"basic_auth":true)");
    local->config.windows[0].url_type = "local";
    local->config.windows[0].url = "index.html";
    EXPECT_FALSE(plan_for(*local).sign_in);

    // The restored address is the one signed in to.
    ASSERT_TRUE(write_state_file(home.data(kId) / kLastUrlFile, "https://[::1]:8443/inbox\n").ok());
    const auto restored = plan_for(*state_with("", R"(,"basic_auth":true)"));
    ASSERT_TRUE(restored.sign_in);
    EXPECT_EQ(restored.sign_in->host, "::1");
    EXPECT_EQ(restored.sign_in->address, "https://[::1]:8443/inbox");
}

TEST(WindowPlan, SavedTitleBarColorOnlyForTheTransparentMainWindow) {
    test::TempHome home;
    // The saved colour is three comma-separated numbers with spaces allowed around each.
    ASSERT_TRUE(write_state_file(home.data(kId) / kTitleBarColorFile, " 12 , 34 , 56 ").ok());
    const auto transparent = state_with(R"(,"transparent_title_bar":true)");
    // The colour is applied only to the main window with a transparent title bar. hide_title_bar
    // gives the Overlay style instead.
    EXPECT_EQ(plan_for(*transparent).background, (Rgb{12, 34, 56}));
    EXPECT_EQ(plan_for(*transparent).title_bar, TitleBarStyle::Transparent);
    EXPECT_FALSE(plan_for(*transparent, "kelo-2").background);
    EXPECT_FALSE(plan_for(*state_with("")).background);
    EXPECT_EQ(plan_for(*state_with(R"(,"hide_title_bar":true)")).title_bar, TitleBarStyle::Overlay);
}

TEST(WindowPlan, SettingsFromTheEntry) {
    test::TempHome home;
    // Title, always_on_top and maximize come from the window entry. The proxy goes in the
    // top-level fragment.
    const auto plan = plan_for(*state_with(R"(,"title":"Mail","always_on_top":true,"incognito":true,"maximize":true)",
                                           R"(,"proxy_url":"http://127.0.0.1:3128")"));
    EXPECT_EQ(plan.title, "Mail");
    EXPECT_EQ(plan.user_agent, "l");
    EXPECT_TRUE(plan.always_on_top);
    EXPECT_TRUE(plan.maximized);
}

// A configured title is fixed, even when empty. A null or absent title follows the page, with the
// product name as fallback. A popup, marked by having an opener, never follows the page.
TEST(WindowPlan, TitleFixedWhenConfiguredElseFollowingThePage) {
    test::TempHome home;
    const struct {
        std::string window_extra;
        bool popup;
        std::string title;
        bool follows;
    } cases[] = {
        {R"(,"title":"Mail")", false, "Mail", false},
        {R"(,"title":"")", false, "", false},  // configured empty stays empty
        {R"(,"title":null)", false, "Test", true},
        {"", false, "Test", true},
        {"", true, "Test", false},  // a popup is named after its host instead
        {R"(,"title":"Mail")", true, "Mail", false},
    };
    for (const auto& c : cases) {
        const auto state = state_with(c.window_extra);
        WindowRequest request{.start = "https://example.com/", .start_is_absolute = true, .label = "kelo-1"};
        if (c.popup) request.opener = "kelo";
        const auto plan = window_plan(*state, request, std::nullopt);
        ASSERT_TRUE(plan.ok());
        EXPECT_EQ(plan.value().title, c.title) << c.window_extra << c.popup;
        EXPECT_EQ(plan.value().title_follows_page, c.follows) << c.window_extra << c.popup;
    }
    const struct {
        std::string page;
        std::string shown;
    } pages[] = {{"Inbox (3)", "Inbox (3)"}, {"", "Test"}, {" \n\t", "Test"}, {" Inbox ", " Inbox "}};
    // A blank or whitespace-only page title falls back to the product name. Any other title is
    // kept verbatim, spaces included.
    for (const auto& page : pages) EXPECT_EQ(followed_title(page.page, "Test"), page.shown) << page.page;
}

TEST(WebDataSettings, PrivateBrowsingAndProxy) {
    // incognito turns on private browsing. A proxy_url that is not a valid URL is dropped rather
    // than failing.
    const auto settings = web_data_settings(state_with(R"(,"incognito":true)", R"(,"proxy_url":"http://127.0.0.1:3128")")->config);
    EXPECT_TRUE(settings.private_browsing);
    EXPECT_EQ(settings.proxy_url, "http://127.0.0.1:3128");
    const auto plain = web_data_settings(state_with("", R"(,"proxy_url":"not a url")")->config);
    EXPECT_FALSE(plain.private_browsing);
    EXPECT_FALSE(plain.proxy_url);
}

// Planning creates a config folder under XDG_CONFIG_HOME named after the product name, or after
// the identifier when use_bundle_identity is set.
TEST(WindowPlan, ConfigFolderIsCreated) {
    test::TempHome home;
    plan_for(*state_with(""));
    EXPECT_TRUE(std::filesystem::is_directory(home.root() / "config" / "Test"));
    // Under the app's own identity, two apps of one name keep apart.
    auto identified = state_with("");
    identified->config.use_bundle_identity = true;
    plan_for(*identified);
    EXPECT_TRUE(std::filesystem::is_directory(home.root() / "config" / kId));
}

// An unsupported url_type and an empty windows list each return a descriptive error, and no window
// is created.
TEST(OpenConfiguredWindow, Failures) {
    test::TempHome home;
    test::MemoryShell shell;
    auto state = state_with("");
    state->config.windows[0].url_type = "ftp";
    EXPECT_EQ(open_configured_window(shell, *state, "kelo").error().message, "url_type must be 'web' or 'local', got 'ftp'");
    state->config.windows.clear();
    EXPECT_EQ(open_configured_window(shell, *state, "kelo").error().message,
              "kelo.json must define at least one window configuration");
    EXPECT_TRUE(shell.windows.empty());
}

TEST(OpenConfiguredWindow, BuildsHidden) {
    test::TempHome home;
    test::MemoryShell shell;
    const auto state = state_with("");
    // The window is built hidden and revealed later, not shown at creation.
    EXPECT_TRUE(open_configured_window(shell, *state, "kelo").ok());
    ASSERT_TRUE(shell.has_window("kelo"));
    EXPECT_FALSE(shell.windows["kelo"].visible);
}

// Only a window that the core will show on its page's load may paint ahead of being shown: one that starts in
// the tray can stay hidden for the whole session.
TEST(OpenConfiguredWindow, PaintsAheadOnlyWhenRevealedOnLoad) {
    test::TempHome home;
    const struct {
        const char* window_extra;
        const char* label;
        bool shown_when_loaded;
    } cases[] = {
        {"", "kelo", true},
        {"", "kelo-1", true},
        {R"(,"start_to_tray":true)", "kelo", false},
        {R"(,"start_to_tray":true)", "kelo-2", true},
    };
    for (const auto& c : cases) {
        test::MemoryShell shell;
        const auto state = state_with(c.window_extra);
        ASSERT_TRUE(open_configured_window(shell, *state, c.label).ok());
        // start_to_tray stops only the main window from being shown on load. A further window,
        // such as kelo-2, is still revealed on load.
        EXPECT_EQ(shell.windows[c.label].plan.shown_when_loaded, c.shown_when_loaded) << c.window_extra << c.label;
    }
    // A popup is shown at once.
    test::MemoryShell shell;
    const auto state = state_with("");
    // A request that is already visible is shown at once, so the plan drops shown_when_loaded even
    // though the request asked for it.
    ASSERT_TRUE(build_window(shell, *state, {.start = "https://example.com/", .start_is_absolute = true,
                                             .label = "kelo-3", .visible = true, .shown_when_loaded = true}).ok());
    EXPECT_FALSE(shell.windows["kelo-3"].plan.shown_when_loaded);
}

TEST(OpenConfiguredWindow, FurtherWindowsRunInTheMainWindowsProcess) {
    test::TempHome home;
    test::MemoryShell shell;
    const auto state = state_with("");
    ASSERT_TRUE(open_configured_window(shell, *state, "kelo").ok());
    ASSERT_TRUE(open_configured_window(shell, *state, "kelo-1").ok());
    // The main window has its own process. A further window names "kelo" as the window whose
    // process it shares.
    EXPECT_EQ(shell.windows["kelo"].plan.shares_process_with, std::nullopt);
    EXPECT_EQ(shell.windows["kelo-1"].plan.shares_process_with, "kelo");
}

}  // namespace
}  // namespace kelo
