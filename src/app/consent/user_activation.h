#pragma once

#include <chrono>
#include <map>
#include <string>

namespace kelo {

// What a person did last in each window, as the desktop saw it (a click, a key, a touch), so that a page
// acts outside itself (a window, another application, a download) only on one. A page's own events never
// reach the desktop, so it cannot make one up. One input allows one such action, for a few seconds.
class UserActivation {
public:
    using Clock = std::chrono::steady_clock;
    // As browsers keep an activation.
    static constexpr std::chrono::milliseconds kLifetime{5000};

    void note_input(const std::string& label, Clock::time_point at);
    // Whether an input of the window is recent and unused; uses it up when it is.
    bool consume(const std::string& label, Clock::time_point now);
    // Whether an input is recent and unused, leaving it so.
    bool active(const std::string& label, Clock::time_point now) const;
    void forget(const std::string& label) { inputs_.erase(label); }

private:
    struct Input {
        Clock::time_point at;
        bool used = false;
    };
    std::map<std::string, Input> inputs_;
};

}  // namespace kelo
