/*
 * Reads the text a page sends over the bridge into JSON without throwing. repair_surrogate_escapes
 * first walks the text, tracking whether it is inside a string, and rewrites unpaired surrogate
 * escapes to U+FFFD. parse then runs with exceptions off, giving a discarded value for text that
 * is not JSON, and cap_depth empties every container nested at kBridgeMessageDepth or deeper,
 * using an explicit stack instead of recursion.
 */
#include "app/invoke/bridge_message.h"

#include <utility>
#include <vector>

namespace kelo {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
long escaped_unit(std::string_view text, std::size_t at) {
    // Six characters are needed: the backslash, 'u' and four hex digits.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_high(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void cap_depth(nlohmann::json& value) {
    std::vector<std::pair<nlohmann::json*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured()) continue;
        // A container at depth 64 is replaced by an empty one of the same kind, so containers at
        // depths 0 to 63 keep their children.
        if (depth >= kBridgeMessageDepth) {
            *current = current->is_array() ? nlohmann::json::array() : nlohmann::json::object();
            continue;
        }
        for (auto& child : *current) pending.emplace_back(&child, depth + 1);
    }
}

}  // namespace

std::string repair_surrogate_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!in_string) {
            in_string = c == '"';
            out += c;
            ++i;
            continue;
        }
        if (c == '"') {
            in_string = false;
            out += c;
            ++i;
            continue;
        }
        // A backslash that is the last character has nothing to escape and is copied alone.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            ++i;
            continue;
        }
        const long unit = escaped_unit(text, i);
        if (unit < 0 || !(is_high(unit) || is_low(unit))) {
            // Another escape, kept whole so its second character is never read as a quote.
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (is_high(unit) && is_low(escaped_unit(text, i + 6))) {
            out.append(text.substr(i, 12));
            i += 12;
            continue;
        }
        // What is left is a lone low escape or a high one without a low partner; its six
        // characters become one U+FFFD escape.
        out += "\\ufffd";
        i += 6;
    }
    return out;
}

nlohmann::json read_bridge_message(std::string_view text) {
    nlohmann::json message = nlohmann::json::parse(repair_surrogate_escapes(text), nullptr, false);
    cap_depth(message);
    return message;
}

}  // namespace kelo
