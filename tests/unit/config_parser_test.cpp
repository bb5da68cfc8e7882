/*
 * Checks parse_kelo_config, check_kelo_config, the derived helpers restores_last_url and
 * starts_to_tray, and parse_manifest against JSON built by the config_test_documents.h helpers.
 * parse_ok and parse_error turn each parse into a value or a message, and report an unexpected
 * outcome as a gtest failure, so each test reads as plain expectations. Accepted documents pin
 * defaults and value conversions. Rejected ones pin the exact message text, whose trailing part
 * names a line and a column.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/config/build_inputs.h"
#include "app/config/config_check.h"
#include "app/config/config_parser.h"
#include "config_test_documents.h"

namespace kelo {
namespace {

using test::config_with_windows;
using test::minimal_config;
using test::window_entry;

// On failure this records both the message and the document, then returns a default KeloConfig so
// the test carries on and fails on its own expectations. A default config has no windows, which is
// why AcceptedValues checks for an empty list before indexing.
KeloConfig parse_ok(const std::string& text) {
    auto parsed = parse_kelo_config(text);
    if (!parsed.ok()) ADD_FAILURE() << parsed.error().message << "\n" << text;
    return parsed.ok() ? parsed.value() : KeloConfig{};
}

// Mirror of parse_ok: an accepted document counts as a failure and yields an empty string, which
// then fails any message comparison.
std::string parse_error(const std::string& text) {
    auto parsed = parse_kelo_config(text);
    if (!parsed.ok()) return parsed.error().message;
    ADD_FAILURE() << "accepted: " << text;
    return {};
}

// minimal_config holds only the required keys, so every field checked here other than url and
// width shows the parser's default. current() selects the linux member of each three-platform
// object, giving "l" and true.
TEST(ConfigParser, DefaultsOfAMinimalDocument) {
    const KeloConfig config = parse_ok(minimal_config());
    ASSERT_EQ(config.windows.size(), 1u);
    const WindowConfig& w = config.windows[0];
    EXPECT_EQ(w.url, "https://example.com/");
    EXPECT_TRUE(w.restore_last_url);
    EXPECT_EQ(w.zoom, 100u);
    EXPECT_FALSE(w.title.has_value());
    EXPECT_FALSE(w.transparent_title_bar);
    EXPECT_FALSE(w.new_window);
    EXPECT_EQ(w.internal_url_regex, "");
    // min_width defaults to 0, while the 1440 width comes from window_entry's required value.
    EXPECT_EQ(w.min_width, 0.0);
    EXPECT_EQ(w.width, 1440.0);
    EXPECT_EQ(config.download_dir, "");
    EXPECT_FALSE(config.multi_instance);
    EXPECT_FALSE(config.launch_at_login);
    EXPECT_FALSE(config.extra_init_script.has_value());
    EXPECT_FALSE(config.use_bundle_identity);
    EXPECT_EQ(config.user_agent.current(), "l");
    EXPECT_TRUE(config.system_tray.current());
}

TEST(ConfigParser, AcceptedValues) {
    struct Case {
        const char* window_extra;
        void (*check)(const WindowConfig&);
    };
    // An exponent below the double range, such as 1e-400, reads as 0. The matching overflow,
    // 1e400, is rejected in Rejections.
    const Case cases[] = {
        {R"(,"zoom":0)", [](const WindowConfig& w) { EXPECT_EQ(w.zoom, 0u); }},
        {R"(,"zoom":4294967295)", [](const WindowConfig& w) { EXPECT_EQ(w.zoom, 4294967295u); }},
        {R"(,"title":null)", [](const WindowConfig& w) { EXPECT_FALSE(w.title.has_value()); }},
        {R"(,"title":"Mail \u00e9\ud83d\ude00")", [](const WindowConfig& w) { EXPECT_EQ(*w.title, "Mail \xC3\xA9\xF0\x9F\x98\x80"); }},
        {R"(,"min_width":1.5e2,"min_height":-0.25)", [](const WindowConfig& w) {
             // 1.5e2 is read as 150, and a negative minimum size is accepted as it stands.
             EXPECT_EQ(w.min_width, 150.0);
             EXPECT_EQ(w.min_height, -0.25);
         }},
        {R"(,"min_width":1e-400)", [](const WindowConfig& w) { EXPECT_EQ(w.min_width, 0.0); }},
        {R"(,"restore_last_url":false,"new_window":true)", [](const WindowConfig& w) {
             EXPECT_FALSE(w.restore_last_url);
             EXPECT_TRUE(w.new_window);
         }},
        {R"(,"inject":[{"deep":[[[{"a":null}]]]}],"Url":1,"nested":{"title":5})", [](const WindowConfig& w) {
             // Undeclared keys are skipped at any depth, and matching is case-sensitive, so "Url"
             // neither conflicts with url nor replaces it.
             EXPECT_EQ(w.url, "https://example.com/");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window_extra);
        const KeloConfig config = parse_ok(minimal_config(c.window_extra));
        // parse_ok returns an empty config on failure, and this guard keeps that case from
        // indexing past the end.
        if (!config.windows.empty()) c.check(config.windows[0]);
    }
}

// Undeclared keys are ignored in the window entry, at the top level, and inside a platform object.
TEST(ConfigParser, UndeclaredKeysAtEveryLevelChangeNothing) {
    const KeloConfig plain = parse_ok(minimal_config());
    const KeloConfig extra = parse_ok(minimal_config(R"(,"inject":["a.css"])", R"(,"inject":[],"extra":{"x":[1,{"y":null}]})"));
    EXPECT_EQ(plain.windows[0].url, extra.windows[0].url);
    std::string platform_extra = minimal_config();
    // The 14 characters `"windows":"w"}` close the user_agent object, so "freebsd" is inserted as
    // a fourth platform member there.
    platform_extra.replace(platform_extra.find(R"("windows":"w"})"), 14, R"("windows":"w","freebsd":[1]})");
    EXPECT_EQ(parse_ok(platform_extra).user_agent.windows, "w");
}

TEST(ConfigParser, LaterWindowEntriesMustBeValidToo) {
    const KeloConfig two = parse_ok(config_with_windows(window_entry() + "," + window_entry("", "https://b.example/")));
    ASSERT_EQ(two.windows.size(), 2u);
    EXPECT_EQ(two.windows[1].url, "https://b.example/");
    // The first entry is valid, so this error can come only from the second entry's zoom.
    const std::string error = parse_error(config_with_windows(window_entry() + "," + window_entry(R"(,"zoom":-1)")));
    EXPECT_NE(error.find("integer `-1`"), std::string::npos) << error;
}

// zoom rejects any floating-point syntax, even an integral one like 1e2, and no string is coerced
// to a number or boolean. A key repeated at any level is a duplicate, including windows given
// again through top_extra. The duplicate-url document replaces the entry's opening brace with one
// that already holds a url.
TEST(ConfigParser, Rejections) {
    struct Case {
        std::string text;
        std::string description;
    };
    const Case cases[] = {
        {minimal_config(R"(,"zoom":99.5)"),
         "invalid type: floating point `99.5`, expected a whole number from 0 to 4294967295"},
        {minimal_config(R"(,"zoom":-1)"), "invalid value: integer `-1`, expected a whole number from 0 to 4294967295"},
        {minimal_config(R"(,"zoom":4294967296)"),
         "invalid value: integer `4294967296`, expected a whole number from 0 to 4294967295"},
        {minimal_config(R"(,"zoom":1e2)"),
         "invalid type: floating point `1e2`, expected a whole number from 0 to 4294967295"},
        {minimal_config(R"(,"zoom":"100")"),
         "invalid type: string \"100\", expected a whole number from 0 to 4294967295"},
        {minimal_config(R"(,"restore_last_url":1)"), "invalid type: integer `1`, expected a boolean"},
        {minimal_config(R"(,"transparent_title_bar":null)"), "invalid type: null, expected a boolean"},
        {minimal_config(R"(,"internal_url_regex":null)"), "invalid type: null, expected a string"},
        {minimal_config(R"(,"title":false)"), "invalid type: boolean `false`, expected a string or null"},
        {minimal_config(R"(,"min_width":"0")"), "invalid type: string \"0\", expected a number"},
        {minimal_config(R"(,"min_width":1e400)"), "number out of range"},
        {config_with_windows(R"({"url":"a",)" + window_entry().substr(1)), "duplicate field `url`"},
        {minimal_config(R"(,"inject":1,"inject":2)"), "duplicate field `inject`"},
        {minimal_config("", R"(,"windows":[])"), "duplicate field `windows`"},
        {"[]", "invalid type: sequence, expected an object"},
        {R"({"windows":{}})", "invalid type: map, expected an array"},
        {R"({"windows":[1]})", "invalid type: integer `1`, expected an object"},
        {R"({"windows":[]})", "missing field `user_agent`"},
        {R"({"windows":[{}]})", "missing field `url`"},
        {R"({"windows":[{"url":"x","fullscreen":true}]})", "missing field `hide_title_bar`"},
        {minimal_config() + " x", "trailing characters"},
        {minimal_config() + "{}", "trailing characters"},
        {minimal_config(R"(,"a":[1,])"), "trailing comma"},
        {minimal_config(R"(,"a":'x')"), "expected value"},
        {"", "EOF while parsing a value"},
        {minimal_config().substr(0, 40), "EOF while parsing a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = parse_error(c.text);
        // The position suffix varies from case to case, so only the text before " at line " is
        // compared. The next line then requires that the suffix is present.
        EXPECT_EQ(error.substr(0, error.find(" at line ")), c.description);
        EXPECT_NE(error.find(" at line "), std::string::npos) << error;
    }
}

TEST(ConfigParser, MissingPlatformMemberFailsEvenForAnotherPlatform) {
    std::string text = minimal_config();
    // The first `"macos":false,` (14 characters) belongs to system_tray, because user_agent's
    // macos holds a string. All three platform members are required, whichever platform runs.
    text.replace(text.find(R"("macos":false,)"), 14, "");
    EXPECT_EQ(parse_error(text), "missing field `macos` at line 1 column 436");
}

TEST(ConfigParser, ErrorsNameLineAndColumn) {
    const std::string text = "{\n  \"windows\": [\n    {\"url\": 5}\n  ]\n}\n";
    EXPECT_EQ(parse_error(text), "invalid type: integer `5`, expected a string at line 3 column 13");
    EXPECT_EQ(parse_error("{\n  \"windows\": []\n}"), "missing field `user_agent` at line 3 column 1");
    // Columns count characters, so a line with accents points where an editor does.
    EXPECT_EQ(parse_error("{\"\xC3\xA9\xC3\xA9\": 1,\n \"\xC3\xA9\xC3\xA9\": 2}"),
              "duplicate field `\xC3\xA9\xC3\xA9` at line 2 column 6");
    // What the document holds never cuts the message short: a NUL shows as the other control characters do.
    EXPECT_EQ(parse_error(R"({"windows": [{"url": "a\u0000b\u0001", "hide_title_bar": 1}]})"),
              R"(invalid type: integer `1`, expected a boolean at line 1 column 58)");
    EXPECT_EQ(parse_error(R"({"windows": [{"url": "x", "hide_title_bar": "a\u0000b\u0001"}]})"),
              R"(invalid type: string "a\u0000b\u0001", expected a boolean at line 1 column 45)");
    EXPECT_EQ(parse_error(R"({"\u0000": 1, "\u0000": 2})"), R"(duplicate field `\u0000` at line 1 column 23)");
}

// check_kelo_config returns nullopt for an acceptable document and otherwise the line to print. A
// parse failure gets a prefix, while an empty windows array parses but is refused at this step.
TEST(ConfigCheck, TheLinesTheAppPrints) {
    EXPECT_EQ(check_kelo_config(minimal_config()), std::nullopt);
    EXPECT_EQ(check_kelo_config("{}").value(), "Failed to parse kelo config: missing field `windows` at line 1 column 2");
    EXPECT_EQ(check_kelo_config(config_with_windows("")).value(), "kelo.json must define at least one window configuration");
    // url_type is checked when the window is built, not here.
    std::string ftp = minimal_config();
    // The first `"web"` in the document is url_type's value.
    ftp.replace(ftp.find(R"("web")"), 5, R"("ftp")");
    EXPECT_EQ(check_kelo_config(ftp), std::nullopt);
}

// restores_last_url needs restore_last_url set, incognito off and url_type "web". Each condition
// is flipped alone and then put back. starts_to_tray needs the window's start_to_tray and the
// current platform's system_tray member, which is linux here.
TEST(ConfigDerived, RestoreAndStartToTray) {
    KeloConfig config = parse_ok(minimal_config());
    WindowConfig& w = config.windows[0];
    EXPECT_TRUE(restores_last_url(w));
    w.incognito = true;
    EXPECT_FALSE(restores_last_url(w));
    w.incognito = false;
    w.url_type = "local";
    EXPECT_FALSE(restores_last_url(w));
    w.url_type = "web";
    w.restore_last_url = false;
    EXPECT_FALSE(restores_last_url(w));

    EXPECT_FALSE(starts_to_tray(config));
    w.start_to_tray = true;
    EXPECT_TRUE(starts_to_tray(config));
    config.system_tray.linux = false;
    EXPECT_FALSE(starts_to_tray(config));
}

// The built-in config and manifest must parse, so a broken embedded document fails here rather
// than at startup.
TEST(EmbeddedDocuments, ParseAndDescribeTheApp) {
    const KeloConfig config = parse_ok(std::string(embedded_kelo_config()));
    ASSERT_FALSE(config.windows.empty());
    const auto manifest = parse_manifest(embedded_manifest());
    ASSERT_TRUE(manifest.ok()) << manifest.error().message;
    EXPECT_EQ(manifest.value().version, "1.0.0");
    EXPECT_TRUE(manifest.value().global_bridge);
    EXPECT_FALSE(manifest.value().csp.has_value());
}

TEST(Manifest, RequiredValuesAndErrors) {
    const auto ok = parse_manifest(R"({"productName":"P","identifier":"org.p","version":"1.0.0"})");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().identifier, "org.p");
    const auto missing = parse_manifest(R"({"productName":"P","version":"1.0.0"})");
    ASSERT_TRUE(!missing.ok());
    EXPECT_EQ(missing.error().message, "missing field `identifier` at line 1 column 37");
    // rfind with position 0 matches only at the start, so this is a prefix test on the printed
    // line.
    EXPECT_EQ(manifest_failure_line(missing.error()).rfind("Failed to parse the application manifest: ", 0), 0u);
}

TEST(Manifest, PackagingValues) {
    // mainBinaryName and bundle.shortDescription fill main_binary_name and summary. A wrong type
    // inside bundle is still reported with its position.
    const auto packaged = parse_manifest(R"({"productName":"P","mainBinaryName":"org.p","identifier":"org.p",
        "version":"1.0.0","bundle":{"icon":["icons/16x16.png"],"shortDescription":"Talk"}})");
    ASSERT_TRUE(packaged.ok()) << packaged.error().message;
    EXPECT_EQ(packaged.value().main_binary_name, "org.p");
    EXPECT_EQ(packaged.value().summary, "Talk");
    EXPECT_EQ(parse_manifest(R"({"productName":"P","identifier":"org.p","version":"1","bundle":{"shortDescription":1}})")
                  .error()
                  .message,
              "invalid type: integer `1`, expected a string at line 1 column 84");
}

}  // namespace
}  // namespace kelo
