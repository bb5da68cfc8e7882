#pragma once

namespace kelo::platform {

// Wayland leaves placing windows, and keeping one above others, to the compositor alone; X11 lets the app ask.
bool display_is_wayland();
// Only there may an application grab keys for itself.
bool display_is_x11();

}  // namespace kelo::platform
