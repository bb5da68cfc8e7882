/*
 * Tests that window_config_json writes a parsed window config as compact JSON with a fixed key
 * order, and that append_json_double formats doubles. Each config comes from parse_kelo_config
 * over a test document, and the round-trip test feeds the written JSON back through the parser and
 * expects identical text.
 */
#include <gtest/gtest.h>

#include "app/config/config_parser.h"
#include "app/config/window_config_json.h"
#include "config_test_documents.h"
#include "util/json/json_writer.h"

namespace kelo {
namespace {

// The extra text is spliced into the minimal document, so callers begin it with a comma;
// EXPECT_TRUE does not stop the test, so at(0) throws rather than reading past an empty window
// list.
WindowConfig first_window(const std::string& extra) {
    const auto parsed = parse_kelo_config(test::minimal_config(extra));
    EXPECT_TRUE(parsed.ok());
    return parsed.value().windows.at(0);
}

TEST(WindowConfigJson, AllKeysInOrderWithDefaults) {
    EXPECT_EQ(window_config_json(first_window("")),
              R"({"url":"https://example.com/","hide_title_bar":false,"transparent_title_bar":false,)"
              R"("hide_window_decorations":false,"fullscreen":false,"maximize":false,"width":1440.0,)"
              R"("height":900.0,"resizable":true,"url_type":"web","always_on_top":false,"dark_mode":false,)"
              R"("disabled_web_shortcuts":false,"activation_shortcut":"","hide_on_close":true,)"
              R"("incognito":false,"restore_last_url":true,"password_autosave":false,"title":null,)"
              R"("enable_wasm":false,"new_window":false,"start_to_tray":false,)"
              R"("force_internal_navigation":false,"internal_url_regex":"","enable_find":false,"zoom":100,)"
              R"("min_width":0.0,"min_height":0.0,"ignore_certificate_errors":false})");
}

// An explicit null title and a missing title both come out as "title":null.
TEST(WindowConfigJson, NullAndAbsentTitleAlike) {
    EXPECT_EQ(window_config_json(first_window(R"(,"title":null)")), window_config_json(first_window("")));
}

TEST(WindowConfigJson, ValuesRoundTrip) {
    const std::string json = window_config_json(
        first_window(R"(,"title":"A \"quoted\" \\ line\n\u0001 \u00e9","min_width":0.1,"min_height":1e21,"zoom":0)"));
    EXPECT_NE(json.find(R"("title":"A \"quoted\" \\ line\n\u0001 )" "\xC3\xA9\""), std::string::npos) << json;
    // A zoom of 0 is kept, 0.1 is written in its short form, and 1e21 is written with a signed
    // exponent.
    EXPECT_NE(json.find(R"("zoom":0,"min_width":0.1,"min_height":1e+21,)"), std::string::npos) << json;
    // What we write, we read back the same.
    const auto reparsed = parse_kelo_config(test::config_with_windows(json));
    ASSERT_TRUE(reparsed.ok()) << reparsed.error().message;
    EXPECT_EQ(window_config_json(reparsed.value().windows[0]), json);
}

TEST(JsonWriter, Doubles) {
    const std::pair<double, const char*> cases[] = {
        {1440, "1440.0"}, {-3, "-3.0"}, {0.5, "0.5"}, {1e21, "1e+21"}, {123456789012, "123456789012.0"}, {-0.0, "-0.0"},
    };
    for (const auto& [value, text] : cases) {
        std::string out;
        append_json_double(out, value);
        EXPECT_EQ(out, text);
    }
}

}  // namespace
}  // namespace kelo
