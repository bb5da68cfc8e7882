#pragma once

#include <string_view>

namespace kelo {

// One "[Kelo] " line on standard error, for failures the user need not act on.
void log_line(std::string_view message);

// One line on standard error as it is written: for the few fatal lines that carry no prefix.
void print_error_line(std::string_view line);

}  // namespace kelo
