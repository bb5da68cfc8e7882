#include "app/invoke/dock_badge.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace kelo {

namespace {

// Unicode White_Space, decoded from UTF-8.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes one scalar value at `at` (the text came from JSON, so it is valid UTF-8).
char32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, text.size() - at);
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return c;
}

// Trims white space at both ends; `characters` counts what remains.
std::string_view trim(std::string_view text, std::size_t& characters) {
    std::size_t first = text.size(), last = 0, count = 0, length = 0;
    for (std::size_t at = 0; at < text.size(); at += length) {
        if (is_white_space(decode(text, at, length))) continue;
        first = std::min(first, at);
        last = at + length;
    }
    if (first >= last) {
        characters = 0;
        return {};
    }
    for (std::size_t at = first; at < last; at += length, ++count) decode(text, at, length);
    characters = count;
    return text.substr(first, last - first);
}

DockBadge::Text shown(std::int64_t count) {
    if (count < 1 || count > DockBadge::kMaximum) return std::nullopt;
    return std::to_string(count);
}

}  // namespace

DockBadge::Text DockBadge::increment() {
    // A load then a store, as the count has always been kept: racing increments may count once.
    const std::int64_t current = count_.load(std::memory_order_acquire);
    std::int64_t next = current == std::numeric_limits<std::int64_t>::max() ? current : current + 1;
    next = std::clamp<std::int64_t>(next, 1, kMaximum);
    count_.store(next, std::memory_order_release);
    return shown(next);
}

DockBadge::Text DockBadge::set(std::optional<std::int64_t> count) {
    const std::int64_t stored = count && *count >= 1 && *count <= kMaximum ? *count : 0;
    count_.store(stored, std::memory_order_release);
    return shown(stored);
}

Result<DockBadge::Text> DockBadge::set_label(const std::optional<std::string>& label) {
    count_.store(0, std::memory_order_release);
    if (!label) return Text();
    std::size_t characters = 0;
    const std::string_view trimmed = trim(*label, characters);
    if (trimmed.empty()) return Text();
    if (characters > kLabelLimit) return Error{"Badge label must be 16 characters or fewer"};
    return Text(std::string(trimmed));
}

DockBadge::Text DockBadge::clear() {
    count_.store(0, std::memory_order_release);
    return std::nullopt;
}

}  // namespace kelo
