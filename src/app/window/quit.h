#pragma once

#include "app/desktop/main_loop.h"
#include "app/desktop/windows.h"

namespace kelo {

// Saves every window's state (fullscreen included only when the first window entry asks
// for it) and ends the app with status 0.
void quit_saving_window_state(Windows& windows, MainLoop& loop, bool fullscreen);

}  // namespace kelo
