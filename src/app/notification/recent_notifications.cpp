#include "app/notification/recent_notifications.h"

#include <algorithm>

namespace kelo {

bool RecentNotifications::admit(const std::string& title, const std::string& body, const std::string& label) {
    // Title and body joined by U+001F, a separator ordinary text does not hold.
    std::string key = title + '\x1f' + body;
    const std::lock_guard lock(mutex_);
    const auto now = clock_();
    std::erase_if(entries_, [&](const Entry& entry) {
        // A clock that stepped back counts as no time passed.
        return std::max(now - entry.raised, std::chrono::steady_clock::duration::zero()) >= kLifetime;
    });
    const bool elsewhere = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.key == key && entry.label != label;
    });
    if (elsewhere) return false;
    if (entries_.size() >= kLimit) entries_.pop_front();
    entries_.push_back({std::move(key), label, now});
    return true;
}

std::size_t RecentNotifications::size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace kelo
