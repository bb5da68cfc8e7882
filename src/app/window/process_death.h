#pragma once

#include <chrono>
#include <optional>

namespace kelo {

enum class ProcessEnd { crashed, out_of_memory, ended_by_app };

enum class AfterProcessEnd { nothing, reload, show_stopped_page };

// What a window does when its page's process has ended. One that ran out of memory is reloaded once by itself
// (the system may have reclaimed memory from a page left open for long); dying again soon after shows the
// stopped page instead of reloading in a loop.
class ProcessDeaths {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes kSoon{5};

    AfterProcessEnd on_end(ProcessEnd end, Clock::time_point now);

private:
    std::optional<Clock::time_point> last_reload_;
};

}  // namespace kelo
