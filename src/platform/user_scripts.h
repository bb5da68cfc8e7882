#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "app/desktop/window_plan.h"

namespace kelo::platform {

// A content manager holding these scripts, each run at document start in its frames and world.
WebKitUserContentManager* user_content_with(const std::vector<InitScript>& scripts);

}  // namespace kelo::platform
