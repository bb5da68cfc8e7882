#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "util/error.h"

namespace kelo {

// The count behind the launcher badge, and the text each badge command shows.
// Absent text clears the badge.
class DockBadge {
public:
    using Text = std::optional<std::string>;

    Text increment();
    Text set(std::optional<std::int64_t> count);
    Result<Text> set_label(const std::optional<std::string>& label);
    Text clear();

    std::int64_t count() const { return count_.load(std::memory_order_acquire); }

    static constexpr std::int64_t kMaximum = 99999;
    static constexpr std::size_t kLabelLimit = 16;

private:
    std::atomic<std::int64_t> count_{0};
};

// Whether a badge text is a count (launchers show it as a number) rather than a label.
bool is_badge_count(const DockBadge::Text& text);

// What the tray icon carries for a badge text: a count, shortened to "99+" beyond two digits
// so it stays legible at tray size; nothing for a label or no badge.
std::optional<std::string> tray_count(const DockBadge::Text& text);

}  // namespace kelo
