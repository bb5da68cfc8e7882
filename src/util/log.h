#pragma once

#include <string_view>

namespace kelo {

// One "[Kelo] " line on standard error, for failures the user need not act on.
void log_line(std::string_view message);

}  // namespace kelo
