/*
 * Turns arbitrary bytes into valid UTF-8 text fit for HTML or for display within a length limit.
 * Both functions repair ill-formed UTF-8 first.
 */
#include "util/html_text.h"

#include "util/utf8.h"

namespace kelo {

std::string escape_html(std::string_view text) {
    const std::string valid = repair_utf8(text);
    std::string escaped;
    escaped.reserve(valid.size());
    // Working byte by byte is enough: every replaced character is ASCII, and no multibyte UTF-8
    // sequence contains these bytes.
    for (const char c : valid) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            case '\0': escaped += "\xEF\xBF\xBD"; break;  // HTML reads it as U+FFFD anyway
            default: escaped += c;
        }
    }
    return escaped;
}

std::string shortened(std::string_view text, std::size_t limit) {
    const std::u32string points = decode_utf8(repair_utf8(text));
    if (points.size() <= limit) return encode_utf8(points);
    // The limit counts code points, not bytes, and the ellipsis comes on top of it; "abcdef" with
    // limit 3 gives "abc" plus one ellipsis.
    return encode_utf8(std::u32string_view(points).substr(0, limit)) + "\xE2\x80\xA6";
}

}  // namespace kelo
