#pragma once

#include <chrono>

namespace kelo {

// When a page that could not be reached is tried again by itself: soon at first, then less and less often.
class RetrySchedule {
public:
    static constexpr std::chrono::milliseconds kFirst{2000};
    static constexpr std::chrono::milliseconds kLongest{60000};

    // The wait before the next try; each call doubles the one after, up to the longest.
    std::chrono::milliseconds next();
    // A fresh start: the page loaded, or the network came back.
    void reset() { tries_ = 0; }

private:
    int tries_ = 0;
};

}  // namespace kelo
