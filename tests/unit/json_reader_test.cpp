/*
 * Exercises JsonReader directly. skip_error feeds a document through skip_value and then finish,
 * and turns any JsonError into its message. Each case is therefore compared either with an empty
 * string, meaning accepted, or with the exact message, line and column included.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/json/json_reader.h"

namespace kelo {
namespace {

// finish runs only if skip_value returned, so an error from either call becomes the result.
std::string skip_error(const std::string& text) {
    try {
        JsonReader reader(text);
        reader.skip_value();
        reader.finish();
    } catch (const JsonError& error) {
        return error.what();
    }
    return "";
}

TEST(JsonReader, SkipsDeepNestingWithoutRecursion) {
    const std::size_t depth = 200000;
    EXPECT_EQ(skip_error(std::string(depth, '[') + std::string(depth, ']')), "");
    // With 200000 '[' and none closed, the error points at column 200000, the last character read.
    EXPECT_EQ(skip_error(std::string(depth, '[')), "EOF while parsing a value at line 1 column 200000");
}

TEST(JsonReader, StringValidation) {
    // The last input uses the length constructor because a literal with an embedded NUL would
    // otherwise end at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"\"\\ud83d\\ude00\"", ""},
        {"\"\\ud83d\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ude00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
        {"\"\xC0\xAF\"", "invalid UTF-8 at line 1 column 2"},
        {"\"\xED\xA0\x80\"", "invalid UTF-8 at line 1 column 2"},
        {"\"\xF4\x90\x80\x80\"", "invalid UTF-8 at line 1 column 2"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {std::string("\"a\0\"", 4), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(skip_error(text), error) << text;
}

TEST(JsonReader, Numbers) {
    const std::pair<std::string, bool> cases[] = {
        {"0", true}, {"-0", true}, {"12", true}, {"1.5", true}, {"1e5", true}, {"-1E-5", true},
        {"01", false}, {"1.", false}, {".5", false}, {"+1", false}, {"1e", false}, {"-", false}, {"0x1", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(skip_error(text).empty(), valid) << text;
}

TEST(JsonReader, LookaheadKeepsPosition) {
    JsonReader reader(R"(  "abc" )");
    // describe_next only looks ahead. The value still starts after two spaces, at 1-based column
    // 3, and read_string then returns it.
    EXPECT_EQ(reader.describe_next(), "string \"abc\"");
    EXPECT_EQ(reader.value_position().column, 3u);
    EXPECT_EQ(reader.read_string(), "abc");
    reader.finish();
}

}  // namespace
}  // namespace kelo
