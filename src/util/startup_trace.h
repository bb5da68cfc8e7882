#pragma once

#include <string_view>

namespace kelo {

// With KELO_TRACE_STARTUP set, one "[Kelo] startup <ms> <step>" line on standard error, the time read from
// CLOCK_MONOTONIC, the clock a launcher that notes when it started the app reads too: what separates the
// steps of a launch is then plain. Without it, nothing.
void trace_startup(std::string_view step);

}  // namespace kelo
