/*
 * Tracks whether an Alt press stays alone. A fresh press opens a round stamped with its event
 * time, and any other key at or after that time joins it. The round ends only once the key is
 * released and the page has left it.
 */
#include "platform/lone_alt.h"

namespace kelo::platform {

void LoneAlt::pressed(const GdkEventKey* event) {
    const bool alt = is_alt(event->keyval);
    if (alt && !(event->state & GDK_MOD1_MASK) && event->time != down_time_) {
        down_time_ = event->time;
        joined_ = left_ = up_ = false;
    } else if (!alt && event->time >= down_time_) {
        joined_ = true;
    }
}

bool LoneAlt::left_by_page() {
    left_ = true;
    return complete();
}

bool LoneAlt::released(const GdkEventKey* event) {
    if (!is_alt(event->keyval) || event->time < down_time_) return false;
    up_ = true;
    return complete();
}

bool LoneAlt::complete() {
    if (!down_time_ || !left_ || !up_) return false;
    // Zeroing it closes the round, so each press reports at most once.
    down_time_ = 0;
    return !joined_;
}

}  // namespace kelo::platform
