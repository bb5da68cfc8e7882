/*
 * Pull-style JSON reader over a string_view. Callers ask peek what comes next, then use
 * begin_object with next_key, begin_array with next_element, or a read_ function, and call finish
 * after the top value. at_, line_ and column_ change only through advance, so every error can
 * carry a line and a 1-based character column. first_member_ holds one flag per open container,
 * pushed on opening and popped at the closing bracket, and decides whether a comma must come
 * first. Every error is thrown as JsonError.
 */
#include "util/json/json_reader.h"

#include <cstring>

#include "util/utf8.h"

namespace kelo {

namespace {

std::string with_position(const std::string& message, JsonPosition where) {
    return message + " at line " + std::to_string(where.line) + " column " +
           std::to_string(where.column);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// what() holds the message with the position appended, while where_ keeps the position itself.
JsonError::JsonError(const std::string& message, JsonPosition where)
    : std::runtime_error(with_position(message, where)), where_(where) {}

JsonReader::JsonReader(std::string_view text) : text_(text) {}

// column_ counts the characters already consumed on the line and is 0 at its start.
JsonPosition JsonReader::position() const { return {line_, column_}; }

// Skips white space first and reports the next character's column, one past column_.
JsonPosition JsonReader::value_position() {
    skip_white_space();
    return {line_, column_ + 1};
}

void JsonReader::fail(const std::string& message, JsonPosition where) const {
    throw JsonError(message, where);
}

// At the end of input the error carries the current position; otherwise it points at the offending
// character.
void JsonReader::fail_unexpected(const char* context) {
    if (at_end()) fail(std::string("EOF while parsing ") + context);
    fail(std::string("expected ") + context, {line_, column_ + 1});
}

// Must not be called at the end of input. A newline starts the next line at column 0, and UTF-8
// continuation bytes do not move the column.
void JsonReader::advance() {
    const auto c = static_cast<unsigned char>(text_[at_++]);
    if (c == '\n') {
        ++line_;
        column_ = 0;
    } else if ((c & 0xC0) != 0x80) {
        ++column_;  // columns count characters, not bytes
    }
}

void JsonReader::skip_white_space() {
    while (!at_end()) {
        const char c = text_[at_];
        // Only space, tab, newline and carriage return are skipped; form feeds and Unicode spaces
        // are not.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        advance();
    }
}

// Classifies by the first character alone, so "txyz" is True until expect_literal checks the rest.
// The end of input is reported from the default branch.
JsonKind JsonReader::peek() {
    skip_white_space();
    switch (peek_char()) {
        case '{': return JsonKind::Object;
        case '[': return JsonKind::Array;
        case '"': return JsonKind::String;
        case 't': return JsonKind::True;
        case 'f': return JsonKind::False;
        case 'n': return JsonKind::Null;
        default:
            if (at_end()) fail("EOF while parsing a value");
            if (peek_char() == '-' || is_digit(peek_char())) return JsonKind::Number;
            fail("expected value", {line_, column_ + 1});
    }
}

void JsonReader::begin_object() {
    if (peek() != JsonKind::Object) fail_unexpected("`{`");
    advance();
    // true marks that no member has been read yet, so the first one needs no comma.
    first_member_.push_back(true);
}

// Returns false and closes the object at `}`. Otherwise it consumes any comma that is due, then
// the key and the colon, and leaves the reader at the member's value, which must be read or
// skipped before the next call.
bool JsonReader::next_key(std::string& key) {
    skip_white_space();
    if (peek_char() == '}' && !at_end()) {
        advance();
        first_member_.pop_back();
        return false;
    }
    if (!first_member_.back()) {
        if (peek_char() != ',' || at_end()) fail_unexpected("`,` or `}`");
        advance();
        skip_white_space();
        // A comma directly before the closing brace, as in `{"a":1,}`, is rejected.
        if (peek_char() == '}' && !at_end()) fail("trailing comma", {line_, column_ + 1});
    }
    first_member_.back() = false;
    if (at_end()) fail("EOF while parsing an object");
    if (peek_char() != '"') fail("key must be a string", {line_, column_ + 1});
    // The key is cleared first because read_string_into appends.
    read_string_into(key = {});
    skip_white_space();
    if (peek_char() != ':' || at_end()) fail_unexpected("`:`");
    advance();
    return true;
}

void JsonReader::begin_array() {
    if (peek() != JsonKind::Array) fail_unexpected("`[`");
    advance();
    first_member_.push_back(true);
}

// Works like next_key without a key: true means an element's value follows.
bool JsonReader::next_element() {
    skip_white_space();
    if (peek_char() == ']' && !at_end()) {
        advance();
        first_member_.pop_back();
        return false;
    }
    if (!first_member_.back()) {
        if (peek_char() != ',' || at_end()) fail_unexpected("`,` or `]`");
        advance();
        skip_white_space();
        if (peek_char() == ']' && !at_end()) fail("trailing comma", {line_, column_ + 1});
    }
    first_member_.back() = false;
    return true;
}

// Matches the word character by character: "tru" at the end fails with EOF, and "trux" with
// "expected ident".
void JsonReader::expect_literal(std::string_view word) {
    for (const char c : word) {
        if (at_end()) fail("EOF while parsing a value");
        if (peek_char() != c) fail("expected ident", {line_, column_ + 1});
        advance();
    }
}

bool JsonReader::read_bool() {
    const JsonKind kind = peek();
    if (kind == JsonKind::True) {
        expect_literal("true");
        return true;
    }
    if (kind == JsonKind::False) {
        expect_literal("false");
        return false;
    }
    // fail always throws, so control never reaches the end of the function.
    fail_unexpected("a boolean");
}

void JsonReader::read_null() {
    if (peek() != JsonKind::Null) fail_unexpected("null");
    expect_literal("null");
}

std::string JsonReader::read_string() {
    if (peek() != JsonKind::String) fail_unexpected("a string");
    std::string out;
    read_string_into(out);
    return out;
}

// Reads exactly four hex digits, most significant first; "00e9" gives 0xE9.
unsigned JsonReader::read_hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) fail("EOF while parsing a string");
        const char c = peek_char();
        unsigned digit;
        if (is_digit(c)) digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else fail("invalid escape", {line_, column_ + 1});
        advance();
        value = value * 16 + digit;
    }
    return value;
}

void JsonReader::read_escape(std::string& out) {
    if (at_end()) fail("EOF while parsing a string");
    const char c = peek_char();
    advance();
    switch (c) {
        case '"': out += '"'; return;
        case '\\': out += '\\'; return;
        case '/': out += '/'; return;
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'n': out += '\n'; return;
        case 'r': out += '\r'; return;
        case 't': out += '\t'; return;
        case 'u': break;
        default: fail("invalid escape");
    }
    unsigned code_point = read_hex4();
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) fail("lone trailing surrogate in hex escape");
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
        if (text_.substr(at_, 2) != "\\u") fail("lone leading surrogate in hex escape");
        advance();
        advance();
        const unsigned low = read_hex4();
        if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code_point);
}

void JsonReader::read_utf8_sequence(std::string& out) {
    const auto lead = static_cast<unsigned char>(peek_char());
    std::size_t length;
    unsigned code_point;
    unsigned minimum;
    // Lead bytes C0, C1 and F5 to FF, and bare continuation bytes, are rejected here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code_point = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code_point = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code_point = lead & 0x07u, minimum = 0x10000;
    } else {
        fail("invalid UTF-8", {line_, column_ + 1});
    }
    // The bytes are checked in place first, then copied unchanged and advanced over one by one, so
    // the column counts one character.
    if (text_.size() - at_ < length) fail("invalid UTF-8", {line_, column_ + 1});
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text_[at_ + i]);
        if ((next & 0xC0) != 0x80) fail("invalid UTF-8", {line_, column_ + 1});
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    // The minimum rejects overlong forms (E0 80 80 decodes to 0, below 0x800), along with values
    // above U+10FFFF and encoded surrogates.
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        fail("invalid UTF-8", {line_, column_ + 1});
    out.append(text_.substr(at_, length));
    for (std::size_t i = 0; i < length; ++i) advance();
}

// The reader must be at the opening quote. Decoded text is appended to out, which is not cleared.
void JsonReader::read_string_into(std::string& out) {
    advance();  // the opening quote
    while (true) {
        if (at_end()) fail("EOF while parsing a string");
        const auto c = static_cast<unsigned char>(peek_char());
        if (c == '"') {
            advance();
            return;
        }
        if (c == '\\') {
            advance();
            read_escape(out);
        } else if (c < 0x20) {
            fail("control character (\\u0000-\\u001F) found while parsing a string", {line_, column_ + 1});
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            advance();
        } else {
            read_utf8_sequence(out);
        }
    }
}

// Consumes the number grammar and returns its text unconverted; `integer` stays true only when
// there is no fraction and no exponent. A leading zero ends the integer part, so "01" reads as 0
// and leaves the 1 for the caller.
std::string_view JsonReader::scan_number(bool& integer) {
    const std::size_t start = at_;
    integer = true;
    if (peek_char() == '-') advance();
    if (at_end()) fail("EOF while parsing a value");
    if (peek_char() == '0') {
        advance();
    } else if (is_digit(peek_char())) {
        while (!at_end() && is_digit(peek_char())) advance();
    } else {
        fail("invalid number", {line_, column_ + 1});
    }
    if (!at_end() && peek_char() == '.') {
        integer = false;
        advance();
        if (at_end() || !is_digit(peek_char())) fail_unexpected("a digit after the decimal point");
        while (!at_end() && is_digit(peek_char())) advance();
    }
    if (!at_end() && (peek_char() == 'e' || peek_char() == 'E')) {
        integer = false;
        advance();
        if (!at_end() && (peek_char() == '+' || peek_char() == '-')) advance();
        if (at_end() || !is_digit(peek_char())) fail_unexpected("a digit in the exponent");
        while (!at_end() && is_digit(peek_char())) advance();
    }
    return text_.substr(start, at_ - start);
}

// number.text points into the reader's input, so it is valid only as long as that input is.
JsonNumber JsonReader::read_number() {
    if (peek() != JsonKind::Number) fail_unexpected("a number");
    JsonNumber number;
    number.text = scan_number(number.integer);
    return number;
}

// Reads one whole value of any kind and discards it. is_object keeps one flag per open container,
// telling which of next_key or next_element moves it on.
void JsonReader::skip_value() {
    // Iterative, so a hostile depth costs memory in a vector, not the stack.
    std::vector<bool> is_object;
    std::string scratch;
    do {
        switch (peek()) {
            case JsonKind::Object:
                begin_object();
                is_object.push_back(true);
                break;
            case JsonKind::Array:
                begin_array();
                is_object.push_back(false);
                break;
            case JsonKind::String: read_string_into(scratch = {}); break;
            case JsonKind::Number: read_number(); break;
            case JsonKind::True: expect_literal("true"); break;
            case JsonKind::False: expect_literal("false"); break;
            case JsonKind::Null: expect_literal("null"); break;
        }
        // Find the next value to read, closing every container that has ended.
        while (!is_object.empty()) {
            // next_key consumes the key into scratch and the colon, so the next peek sees the
            // member's value.
            const bool more = is_object.back() ? next_key(scratch) : next_element();
            if (more) break;
            is_object.pop_back();
        }
    } while (!is_object.empty());
}

// Call this after the top value; only white space may follow it.
void JsonReader::finish() {
    skip_white_space();
    if (!at_end()) fail("trailing characters", {line_, column_ + 1});
}

// Names the kind of the next value for an error message without consuming it.
std::string JsonReader::describe_next() {
    switch (peek()) {
        case JsonKind::Object: return "map";
        case JsonKind::Array: return "sequence";
        case JsonKind::True: return "boolean `true`";
        case JsonKind::False: return "boolean `false`";
        case JsonKind::Null: return "null";
        case JsonKind::String: {
            // Look ahead on a copy, so the caller's position stays at the value.
            JsonReader ahead = *this;
            return "string \"" + printable(ahead.read_string()) + "\"";
        }
        case JsonKind::Number: {
            JsonReader ahead = *this;
            const JsonNumber number = ahead.read_number();
            return std::string(number.integer ? "integer `" : "floating point `") + std::string(number.text) + "`";
        }
    }
    // Reached only if peek returns a kind the switch does not list.
    return "value";
}

}  // namespace kelo
