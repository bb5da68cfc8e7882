#include <gtest/gtest.h>

#include "app/config/config_parser.h"
#include "app/window/page_modules.h"
#include "app/window/session_files.h"
#include "app/window/window_builder.h"
#include "config_test_documents.h"
#include "memory_shell.h"
#include "temp_home.h"

namespace kelo {
namespace {

constexpr const char* kId = "org.example.test";

std::unique_ptr<AppState> state_with(const std::string& window_extra, const std::string& top_extra = "") {
    auto state = std::make_unique<AppState>();
    auto parsed = parse_kelo_config(test::minimal_config(window_extra, top_extra));
    EXPECT_TRUE(std::holds_alternative<KeloConfig>(parsed)) << std::get<ConfigError>(parsed).description;
    state->config = std::get<KeloConfig>(parsed);
    state->manifest.identifier = kId;
    state->manifest.product_name = "Test";
    return state;
}

WindowSpec spec_for(const AppState& state, const std::string& label = "kelo",
                    std::optional<MonitorSize> monitor = std::nullopt) {
    auto spec = window_spec(state, {.start = state.first_window().url, .label = label}, monitor);
    EXPECT_TRUE(std::holds_alternative<WindowSpec>(spec));
    return std::get<WindowSpec>(spec);
}

TEST(WindowSpec, SizeIsClampedToTheMonitor) {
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
        const WindowSpec spec = spec_for(*state, "kelo", c.monitor);
        EXPECT_EQ(spec.width, c.width);
        EXPECT_EQ(spec.height, c.height);
    }
}

TEST(WindowSpec, MinimumSizeUsesConfiguredValues) {
    test::TempHome home;
    EXPECT_FALSE(spec_for(*state_with("")).min_size);
    const auto spec = spec_for(*state_with(R"(,"min_height":500)"), "kelo", MonitorSize{1280, 800});
    ASSERT_TRUE(spec.min_size);
    EXPECT_EQ(spec.min_size->first, 1440);  // the configured width, not the clamped one
    EXPECT_EQ(spec.min_size->second, 500);
}

TEST(WindowSpec, ScriptsInOrderWithTheirConditions) {
    test::TempHome home;
    auto sources = [](const WindowSpec& spec) {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& script : spec.scripts) out.emplace_back(script.source, script.all_frames);
        return out;
    };
    const auto plain = sources(spec_for(*state_with("")));
    ASSERT_EQ(plain.size(), 11u);
    EXPECT_EQ(plain[0].first.rfind("window.keloConfig = {\"url\":\"https://example.com/\"", 0), 0u);
    EXPECT_EQ(plain[0].first.back(), '}');  // nothing after the JSON
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(plain[i].second) << i;
    for (std::size_t i = 4; i < plain.size(); ++i) EXPECT_FALSE(plain[i].second) << i;
    EXPECT_EQ(plain[4].first, page_module(4));
    EXPECT_EQ(plain[5].first, page_module(6));  // no find panel: the toast follows the injector
    EXPECT_EQ(plain[9].first, page_module(10));
    EXPECT_EQ(plain[10].first, "");  // the extra script, empty

    const auto all = sources(spec_for(*state_with(R"(,"enable_find":true,"transparent_title_bar":true)")));
    ASSERT_EQ(all.size(), 13u);
    EXPECT_EQ(all[5].first, page_module(5));
    EXPECT_EQ(all[11].first, page_module(11));
    // A hidden title bar has no colour to sample.
    EXPECT_EQ(sources(spec_for(*state_with(R"(,"transparent_title_bar":true,"hide_title_bar":true)"))).size(), 11u);
}

TEST(WindowSpec, StartAddress) {
    test::TempHome home;
    write_text_file(home.data(kId) / kLastUrlFile, "https://example.com/inbox\n");
    EXPECT_EQ(spec_for(*state_with("")).start_url, "https://example.com/inbox");
    EXPECT_EQ(spec_for(*state_with(""), "kelo-1").start_url, "https://example.com/");
    EXPECT_EQ(spec_for(*state_with(R"(,"incognito":true)")).start_url, "https://example.com/");
    EXPECT_EQ(spec_for(*state_with(R"(,"restore_last_url":false)")).start_url, "https://example.com/");

    write_text_file(home.data(kId) / kLastUrlFile, "file:///etc/passwd");
    EXPECT_EQ(spec_for(*state_with("")).start_url, "https://example.com/");

    auto local = state_with("");
    local->config.windows[0].url_type = "local";
    local->config.windows[0].url = "index.html";
    EXPECT_EQ(spec_for(*local).start_url, "kelo://localhost/index.html");
}

TEST(WindowSpec, SavedTitleBarColorOnlyForTheTransparentMainWindow) {
    test::TempHome home;
    write_text_file(home.data(kId) / kTitleBarColorFile, " 12 , 34 , 56 ");
    const auto transparent = state_with(R"(,"transparent_title_bar":true)");
    EXPECT_EQ(spec_for(*transparent).background, (Rgb{12, 34, 56}));
    EXPECT_EQ(spec_for(*transparent).title_bar, TitleBarStyle::Transparent);
    EXPECT_FALSE(spec_for(*transparent, "kelo-2").background);
    EXPECT_FALSE(spec_for(*state_with("")).background);
    EXPECT_EQ(spec_for(*state_with(R"(,"hide_title_bar":true)")).title_bar, TitleBarStyle::Overlay);
}

TEST(WindowSpec, SettingsFromTheEntry) {
    test::TempHome home;
    const auto spec = spec_for(*state_with(R"(,"title":"Mail","always_on_top":true,"incognito":true,"maximize":true)",
                                           R"(,"proxy_url":"http://127.0.0.1:3128")"));
    EXPECT_EQ(spec.title, "Mail");
    EXPECT_EQ(spec.user_agent, "l");
    EXPECT_TRUE(spec.always_on_top);
    EXPECT_TRUE(spec.maximized);
    EXPECT_EQ(spec_for(*state_with("")).title, "");
}

TEST(WebDataSettings, PrivateBrowsingAndProxy) {
    const auto settings = web_data_settings(state_with(R"(,"incognito":true)", R"(,"proxy_url":"http://127.0.0.1:3128")")->config);
    EXPECT_TRUE(settings.private_browsing);
    EXPECT_EQ(settings.proxy_url, "http://127.0.0.1:3128");
    const auto plain = web_data_settings(state_with("", R"(,"proxy_url":"not a url")")->config);
    EXPECT_FALSE(plain.private_browsing);
    EXPECT_FALSE(plain.proxy_url);
}

TEST(WindowSpec, ConfigFolderIsCreated) {
    test::TempHome home;
    spec_for(*state_with(""));
    EXPECT_TRUE(std::filesystem::is_directory(home.root() / "config" / "Test"));
}

TEST(OpenConfiguredWindow, Failures) {
    test::TempHome home;
    test::MemoryShell shell;
    auto state = state_with("");
    state->config.windows[0].url_type = "ftp";
    EXPECT_EQ(open_configured_window(shell, *state, "kelo")->message, "url_type must be 'web' or 'local', got 'ftp'");
    state->config.windows.clear();
    EXPECT_EQ(open_configured_window(shell, *state, "kelo")->message,
              "kelo.json must define at least one window configuration");
    EXPECT_TRUE(shell.windows.empty());
}

TEST(OpenConfiguredWindow, BuildsHidden) {
    test::TempHome home;
    test::MemoryShell shell;
    const auto state = state_with("");
    EXPECT_FALSE(open_configured_window(shell, *state, "kelo"));
    ASSERT_TRUE(shell.has_window("kelo"));
    EXPECT_FALSE(shell.windows["kelo"].visible);
}

}  // namespace
}  // namespace kelo
