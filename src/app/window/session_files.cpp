#include "app/window/session_files.h"

#include <algorithm>
#include <vector>

#include "util/url/url.h"

namespace kelo {

namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::optional<int> color_component(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), 256);  // leading zeros are fine, overflow is not
    }
    if (value > 255) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> restorable_url(std::string_view saved_text) {
    if (saved_text.size() > kMaxUrlLength) return std::nullopt;
    const auto url = Url::try_parse(saved_text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
    return url->href();
}

std::optional<Rgb> parse_title_bar_color(std::string_view text) {
    std::vector<std::string_view> parts;
    text = trim(text);
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (parts.size() != 3) return std::nullopt;
    const auto red = color_component(parts[0]), green = color_component(parts[1]), blue = color_component(parts[2]);
    if (!red || !green || !blue) return std::nullopt;
    return Rgb{*red, *green, *blue};
}

std::string format_title_bar_color(const Rgb& color) {
    return std::to_string(color.red) + "," + std::to_string(color.green) + "," + std::to_string(color.blue);
}

}  // namespace kelo
