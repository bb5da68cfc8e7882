/*
 * Prints one timestamped line per startup step, only when an environment variable is set.
 */
#include "util/startup_trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kelo {

void trace_startup(std::string_view step) {
    // The environment is read once, on the first call; setting the variable afterwards changes
    // nothing.
    static const bool tracing = std::getenv("KELO_TRACE_STARTUP") != nullptr;
    if (!tracing) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds on the monotonic clock, e.g. 12 s and 500000 ns give 12000.500.
    const double ms = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    std::fprintf(stderr, "[Kelo] startup %.3f %.*s\n", ms, static_cast<int>(step.size()), step.data());
}

}  // namespace kelo
