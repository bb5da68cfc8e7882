#pragma once

#include <webkit2/webkit2.h>

#include "app/desktop/window_plan.h"

namespace kelo::platform {

// The engine's settings for a window's web view, new (the caller owns them).
WebKitSettings* web_view_settings(const WindowPlan& plan);

}  // namespace kelo::platform
