/*
 * Keeps the launcher badge count in an atomic and turns each badge command into the text to show,
 * or no text to clear the badge. increment, set and clear all pass the stored count through shown,
 * so text and count agree. set_label trims Unicode white space at both ends, enforces the length
 * limit and resets the count, as a label replaces any number. tray_count reduces a numeric text to
 * at most two digits.
 */
#include "app/invoke/dock_badge.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "util/utf8.h"

namespace kelo {

namespace {

// Unicode White_Space, decoded from UTF-8.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

DockBadge::Text shown(std::int64_t count) {
    // Zero is what the count holds when there is none, so it shows nothing, as does any value
    // outside 1 to kMaximum.
    if (count < 1 || count > DockBadge::kMaximum) return std::nullopt;
    return std::to_string(count);
}

}  // namespace

DockBadge::Text DockBadge::increment() {
    // A load then a store, as the count has always been kept: racing increments may count once.
    const std::int64_t current = count_.load(std::memory_order_acquire);
    // Saturates before adding, so the +1 cannot overflow; the clamp then caps at kMaximum (99999
    // stays 99999) and lifts a stored 0 to 1.
    std::int64_t next = current == std::numeric_limits<std::int64_t>::max() ? current : current + 1;
    next = std::clamp<std::int64_t>(next, 1, kMaximum);
    count_.store(next, std::memory_order_release);
    return shown(next);
}

DockBadge::Text DockBadge::set(std::optional<std::int64_t> count) {
    // An absent or out-of-range count, such as 0 or 100000, stores 0 and clears the badge rather
    // than being clamped.
    const std::int64_t stored = count && *count >= 1 && *count <= kMaximum ? *count : 0;
    count_.store(stored, std::memory_order_release);
    return shown(stored);
}

Result<DockBadge::Text> DockBadge::set_label(const std::optional<std::string>& label) {
    count_.store(0, std::memory_order_release);
    if (!label) return Text();
    // Labels come from JSON, so they are valid UTF-8; limits count scalar values, not bytes.
    const std::u32string characters = decode_utf8(*label);
    const auto first = std::find_if_not(characters.begin(), characters.end(), is_white_space);
    // Searching back no further than first keeps last from passing it when the label is all white
    // space; an empty result then shows as first == last.
    const auto last = std::find_if_not(characters.rbegin(), std::make_reverse_iterator(first), is_white_space).base();
    if (first == last) return Text();
    if (static_cast<std::size_t>(last - first) > kLabelLimit) return Error{"Badge label must be 16 characters or fewer"};
    return Text(encode_utf8(std::u32string_view(&*first, static_cast<std::size_t>(last - first))));
}

DockBadge::Text DockBadge::clear() {
    count_.store(0, std::memory_order_release);
    return std::nullopt;
}

bool is_badge_count(const DockBadge::Text& text) {
    return text && !text->empty() && text->find_first_not_of("0123456789") == std::string::npos;
}

std::optional<std::string> tray_count(const DockBadge::Text& text) {
    if (!is_badge_count(text)) return std::nullopt;
    // Skips leading zeros: "007" gives "7", "000" gives an empty view, and "123" keeps three
    // digits, so it becomes "99+".
    const std::string_view digits = std::string_view(*text).substr(std::min(text->find_first_not_of('0'), text->size()));
    if (digits.empty()) return std::nullopt;  // a count of nothing shows nothing
    if (digits.size() > 2) return "99+";
    return std::string(digits);
}

}  // namespace kelo
