/*
 * Tests the text forms of two saved session values. A title bar color is three comma-separated
 * decimal integers from 0 to 255; surrounding whitespace, a leading + and leading zeros are
 * allowed, and anything else, including a count that overflows, gives nullopt. A saved last URL is
 * restored only when it is an http or https address.
 */
#include <gtest/gtest.h>

#include "app/window/session_files.h"

namespace kelo {
namespace {

TEST(TitleBarColor, Parsing) {
    const std::pair<const char*, std::optional<Rgb>> cases[] = {
        {"24,24,27", Rgb{24, 24, 27}},
        {"  12 , 34 ,\t56 \n", Rgb{12, 34, 56}},
        {"+1,+2,+3", Rgb{1, 2, 3}},
        {"0,0,255", Rgb{0, 0, 255}},
        {"007,0,0", Rgb{7, 0, 0}},
        {"12,34", std::nullopt},
        {"1,2,3,4", std::nullopt},
        {"256,0,0", std::nullopt},
        {"-1,0,0", std::nullopt},
        {"1,,3", std::nullopt},
        {"1.5,2,3", std::nullopt},
        {"a,b,c", std::nullopt},
        {"+,1,2", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999,0,0", std::nullopt},
    };
    for (const auto& [text, color] : cases) EXPECT_EQ(parse_title_bar_color(text), color) << '"' << text << '"';
    // Formatting writes the same comma form without spaces, so it parses back to the same color.
    EXPECT_EQ(format_title_bar_color({24, 24, 27}), "24,24,27");
}

TEST(LastUrl, OnlyHttpAddressesAreRestored) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://example.com/inbox?x=1#top\n", "https://example.com/inbox?x=1#top"},
        {"  http://example.com  ", "http://example.com/"},
        {"file:///etc/passwd", std::nullopt},
        {"about:blank", std::nullopt},
        {"kelo://localhost/index.html", std::nullopt},
        {"not an address", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, url] : cases) EXPECT_EQ(restorable_url(text), url) << text;
}

}  // namespace
}  // namespace kelo
