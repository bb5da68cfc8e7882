/*
 * Keeps one input time per window and spends it on the first action within the lifetime.
 */
#include "app/consent/user_activation.h"

namespace kelo {

void UserActivation::note_input(const std::string& label, Clock::time_point at) { inputs_[label] = Input{at}; }

bool UserActivation::active(const std::string& label, Clock::time_point now) const {
    const auto found = inputs_.find(label);
    // The check is inclusive: an input at t is still active at t plus 5000 ms, and a time before
    // the input never counts.
    return found != inputs_.end() && !found->second.used && now >= found->second.at &&
           now - found->second.at <= kLifetime;
}

bool UserActivation::consume(const std::string& label, Clock::time_point now) {
    if (!active(label, now)) return false;
    inputs_[label].used = true;
    return true;
}

}  // namespace kelo
