#pragma once

#include <string>

#include "lib/app_state.h"
#include "lib/shell.h"
#include "lib/visibility.h"

namespace kelo {

// "kelo-1", "kelo-2", ...: never reused within a run.
std::string next_window_label(AppState& state);

// Shows and focuses a hidden window; a visible one (or one that cannot tell) is left alone.
void reveal_window(Shell& shell, Visibility& visibility, const std::string& label);

// A further window from the first entry, shown when its page loads or after 3 seconds.
void open_new_window(Shell& shell, AppState& state, Visibility& visibility);

}  // namespace kelo
