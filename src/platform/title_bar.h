#pragma once

#include <gtk/gtk.h>

#include "app/desktop/window_plan.h"

namespace kelo::platform {

// Puts `content` (the page and its bars) in `window` under the bar of `style`; the height the bar
// takes from the window, which the window's size adds.
int build_title_bar(GtkWindow* window, TitleBarStyle style, GtkWidget* content);

}  // namespace kelo::platform
