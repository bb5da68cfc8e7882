/*
 * Maps how a page's process ended to what the window does, and remembers only the time of the last
 * automatic reload.
 */
#include "app/window/process_death.h"

namespace kelo {

AfterProcessEnd ProcessDeaths::on_end(ProcessEnd end, Clock::time_point now) {
    switch (end) {
        case ProcessEnd::ended_by_app: return AfterProcessEnd::nothing;
        case ProcessEnd::crashed: return AfterProcessEnd::show_stopped_page;
        case ProcessEnd::out_of_memory:
            // A refused reload leaves last_reload_ unchanged, so the next out-of-memory end
            // reloads once five minutes from that reload have passed.
            if (last_reload_ && now - *last_reload_ < kSoon) return AfterProcessEnd::show_stopped_page;
            last_reload_ = now;
            return AfterProcessEnd::reload;
    }
    return AfterProcessEnd::show_stopped_page;
}

}  // namespace kelo
