#include "app/window/quit.h"

namespace kelo {

void quit_saving_window_state(Windows& windows, MainLoop& loop, bool fullscreen) {
    windows.save_window_state({.size = true, .position = true, .maximized = true, .visible = true,
                               .decorations = true, .fullscreen = fullscreen});
    loop.exit(0);
}

}  // namespace kelo
