#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace kelo {

// The messages raised in the last second, and by which window, so that one message
// raised by several windows at once is shown once. Safe to use from any thread.
class RecentNotifications {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::size_t kLimit = 64;
    static constexpr std::chrono::seconds kLifetime{1};

    explicit RecentNotifications(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

    // False when another window raised the same title and body within the last second;
    // then nothing is recorded. Otherwise records the message for `label`.
    bool admit(const std::string& title, const std::string& body, const std::string& label);
    std::size_t size() const;

private:
    struct Entry {
        std::string key;
        std::string label;
        std::chrono::steady_clock::time_point raised;
    };

    Clock clock_;
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;  // oldest first
};

}  // namespace kelo
