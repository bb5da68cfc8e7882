#pragma once

#include <vector>

#include "app/desktop/window_state.h"

namespace kelo {

// A monitor's rectangle on the screen, in logical pixels.
struct MonitorArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A saved window brought onto the screen, as a configured size already is: no larger than the primary
// monitor (`monitors` front; its height less 40 for the panels), and where enough of it shows on some monitor
// to be grabbed, else moved onto the primary one. A size that is no size is dropped.
WindowState fit_on_screen(WindowState state, const std::vector<MonitorArea>& monitors);

}  // namespace kelo
