#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/config/config_parser.h"

namespace kelo {

inline constexpr std::string_view kNoWindowMessage = "kelo.json must define at least one window configuration";

// The line printed when kelo.json does not parse.
std::string config_failure_line(const Error& error);
std::string manifest_failure_line(const Error& error);

// What the app itself would refuse at start, as the line it prints; nothing for a usable document.
std::optional<std::string> check_kelo_config(std::string_view text);

}  // namespace kelo
