/*
 * Saves every window's geometry, visibility and decorations (fullscreen only when asked), then
 * exits with status 0.
 */
#include "lib/quit.h"

namespace kelo {

void quit_saving_window_state(Shell& shell, bool fullscreen) {
    shell.save_window_state({.size = true, .position = true, .maximized = true, .visible = true,
                             .decorations = true, .fullscreen = fullscreen});
    shell.exit(0);
}

}  // namespace kelo
