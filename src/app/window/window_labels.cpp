/*
 * Numbers further windows from the app state's shared counter and recognises their labels by
 * prefix.
 */
#include "app/window/window_labels.h"

namespace kelo {

std::string next_window_label(AppState& state) {
    // fetch_add returns the previous count, so a counter at 0 yields "kelo-1" and becomes 1.
    return std::string(kFurtherWindowPrefix) +
           std::to_string(state.window_counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

// The main label "kelo" lacks the dash, so it never counts as a further window.
bool is_further_window(std::string_view label) { return label.starts_with(kFurtherWindowPrefix); }

}  // namespace kelo
