#pragma once

#include <gtk/gtk.h>

namespace kelo::platform {

// A GtkApplication that hands the launcher's activation token on to the running instance, so that a second
// launch may raise its window: the compositor raises a Wayland window only for a token it gave out. GTK 3
// passes DESKTOP_STARTUP_ID only when it was initialised, which a second launch never is, and never reads
// XDG_ACTIVATION_TOKEN, the name Wayland launchers use; the running instance presents its window with the token
// it receives. The token leaves the environment: whatever the app starts gets none.
GtkApplication* application_passing_launch_token(const char* id, GApplicationFlags flags);

}  // namespace kelo::platform
