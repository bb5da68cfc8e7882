#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

struct JsonPosition {
    std::size_t line = 1;
    std::size_t column = 0;  // of the last character read; 0 before the first one
};

// A problem in a document. what() is the full description, ending with its position.
class JsonError : public std::runtime_error {
public:
    JsonError(const std::string& message, JsonPosition where);
    JsonPosition where() const { return where_; }

private:
    JsonPosition where_;
};

enum class JsonKind { Object, Array, String, Number, True, False, Null };

// Text from a document as an error message shows it: control characters, NUL among them, as \u escapes,
// so that a message is never cut short or garbled by what the document holds.
std::string printable(std::string_view text);

// The text of a number, as written; converted only by whoever knows what it must be.
struct JsonNumber {
    std::string_view text;
    bool integer = false;  // no fraction and no exponent
};

// A strict RFC 8259 pull reader that knows where it is, so that checks made by the
// caller (a missing key, a wrong type) can name the line and column too.
// Strings must be valid UTF-8; escapes may not leave a lone surrogate.
class JsonReader {
public:
    explicit JsonReader(std::string_view text);

    // Kind of the next value, without consuming it.
    JsonKind peek();

    void begin_object();
    // Reads the next key of the current object; false at its closing brace.
    bool next_key(std::string& key);

    void begin_array();
    // Moves to the next element of the current array; false at its closing bracket.
    bool next_element();

    std::string read_string();
    bool read_bool();
    void read_null();
    JsonNumber read_number();
    // Skips one value of any depth, still checking that it is well formed.
    void skip_value();
    // Only white space may follow the document.
    void finish();

    JsonPosition position() const;
    // Where the next value starts (after white space).
    JsonPosition value_position();
    [[noreturn]] void fail(const std::string& message, JsonPosition where) const;
    [[noreturn]] void fail(const std::string& message) const { fail(message, position()); }

    // Short description of the next value for type errors, e.g. `string "abc"` or `map`.
    std::string describe_next();

private:
    void skip_white_space();
    char peek_char() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool at_end() const { return at_ >= text_.size(); }
    void advance();
    void expect_literal(std::string_view word);
    void read_string_into(std::string& out);
    void read_escape(std::string& out);
    unsigned read_hex4();
    void read_utf8_sequence(std::string& out);
    std::string_view scan_number(bool& integer);
    [[noreturn]] void fail_unexpected(const char* context);

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 0;
    // Per open container: whether its first member was read, so commas can be checked.
    std::vector<bool> first_member_;
};

}  // namespace kelo
