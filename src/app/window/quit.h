#pragma once

#include <functional>

#include "app/desktop/main_loop.h"
#include "app/desktop/windows.h"

namespace kelo {

// Saves every window's state (fullscreen included only when the first window entry asks
// for it) and ends the app with status 0.
void quit_saving_window_state(Windows& windows, MainLoop& loop, bool fullscreen);

// Asks each window's page in turn whether to leave it, as a browser does before it closes pages with
// unsaved work, and runs `go_on` once all agree; a "stay" anywhere ends it there and leaves every window open.
void when_pages_agree_to_leave(Windows& windows, std::function<void()> go_on);

// The user's quit: every page agrees first, then as quit_saving_window_state.
void quit_when_pages_agree(Windows& windows, MainLoop& loop, bool fullscreen);

}  // namespace kelo
