#pragma once

#include <string>

#include "app/desktop/web_views.h"

namespace kelo {

enum class WebViewNavigation { reload, back, forward };

// Reload, or a step of the web view's history (through the page's own history when the
// web view cannot step); failures are printed, never returned.
void navigate_web_view(WebViews& web_views, const std::string& label, WebViewNavigation action);

}  // namespace kelo
