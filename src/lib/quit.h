#pragma once

#include "lib/shell.h"

namespace kelo {

// Saves every window's state (fullscreen included only when the first window entry asks
// for it) and ends the app with status 0.
void quit_saving_window_state(Shell& shell, bool fullscreen);

}  // namespace kelo
