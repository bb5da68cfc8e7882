#pragma once

#include <gio/gio.h>

namespace kelo::platform {

// Whether a GPU render node is there to draw with.
bool has_gpu();

// Without a GPU the app's own process draws with the CPU alone, yet at start GTK probes GLX for its visuals
// and the engine opens EGL to look for a render node, each loading the software GL driver ahead of the page.
// Before the toolkit starts, tells the engine to draw without GL compositing and both that this process has
// no GL; the page's process keeps its own. A choice the user made in the environment stands.
void choose_drawing_mode();

// Once the toolkit has read its environment: what `choose_drawing_mode` set for this process alone is taken
// back, so the page's process and the programs the app starts get the user's environment.
void drawing_mode_chosen();

// The switch `choose_drawing_mode` set for the engine stays for the life of the process, which reads it for
// every view; a program the app starts gets the environment without it, so that a browser of the same engine
// or a new instance of the app chooses for itself. A switch the user set is passed on.
gchar** environment_for_programs();
void leave_drawing_mode_out(GAppLaunchContext* context);

}  // namespace kelo::platform
