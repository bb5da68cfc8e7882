#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "app/desktop/window_plan.h"

namespace kelo::platform {

// A content manager holding these scripts, each run at document start or once parsed, in its frames and world.
WebKitUserContentManager* user_content_with(const std::vector<InitScript>& scripts);

// For the first load of a fresh page process: once the view's next load has started, the app's scripts for the
// page are compiled in that process while the document is on its way, so that it meets them compiled. With
// `after_blank`, the view's next load is the empty page it holds until its sign-in handling is in place, and the
// page is the load after it.
void warm_up(WebKitWebView* view, const std::vector<InitScript>& scripts, bool after_blank);

}  // namespace kelo::platform
