/*
 * Writes JSON text: string literals with quotes, backslashes and control characters escaped, and
 * doubles in a form that always reads back as floating point. json_string wraps the appending form
 * for a single value.
 */
#include "util/json/json_writer.h"

#include <charconv>
#include <cmath>

namespace kelo {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void append_json_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no infinities; the parser never yields one
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    // to_chars writes 1440.0 as "1440", which gets ".0"; "0.5" and "1e+20" already carry a marker
    // and stay as they are.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

}  // namespace kelo
