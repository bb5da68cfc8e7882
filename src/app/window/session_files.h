#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/desktop/window_plan.h"
#include "util/error.h"

namespace kelo {

inline constexpr const char* kLastUrlFile = "last-url.txt";
inline constexpr const char* kTitleBarColorFile = "title-bar-color.txt";

// Reads a whole file; nothing when it does not exist.
Result<std::optional<std::string>> read_text_file(const std::filesystem::path& file);
// Replaces a file whole, creating its folder first.
Status write_text_file(const std::filesystem::path& file, std::string_view text);

// The address to reopen: the file's text when it parses as an http or https URL.
std::optional<std::string> restorable_url(std::string_view saved_text);

// "r,g,b" with optional white space around the whole and each number, and an optional "+".
std::optional<Rgb> parse_title_bar_color(std::string_view text);
std::string format_title_bar_color(const Rgb& color);

}  // namespace kelo
