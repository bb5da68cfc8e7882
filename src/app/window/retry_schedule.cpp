#include "app/window/retry_schedule.h"

#include <algorithm>

namespace kelo {

std::chrono::milliseconds RetrySchedule::next() {
    // Past the sixth try the doubling would pass the longest wait anyway, and must not overflow.
    const int doublings = std::min(tries_, 6);
    if (tries_ < 6) ++tries_;
    return std::min(kFirst * (1 << doublings), kLongest);
}

}  // namespace kelo
