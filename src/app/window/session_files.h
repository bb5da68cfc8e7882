#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/desktop/window_plan.h"

namespace kelo {

inline constexpr const char* kLastUrlFile = "last-url.txt";
inline constexpr const char* kTitleBarColorFile = "title-bar-color.txt";

// Browsers accept no longer address.
inline constexpr std::size_t kMaxUrlLength = 2 * 1024 * 1024;
// What the files may hold at most; anything larger was not written by the app.
inline constexpr std::size_t kLastUrlFileLimit = kMaxUrlLength + 4096;
inline constexpr std::size_t kTitleBarColorFileLimit = 4096;

// The address to reopen: the file's text when it parses as an http or https URL browsers accept.
std::optional<std::string> restorable_url(std::string_view saved_text);

// "r,g,b" with optional white space around the whole and each number, and an optional "+".
std::optional<Rgb> parse_title_bar_color(std::string_view text);
std::string format_title_bar_color(const Rgb& color);

}  // namespace kelo
