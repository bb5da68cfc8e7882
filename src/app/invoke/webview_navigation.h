#pragma once

#include <string>

#include "lib/shell.h"

namespace kelo {

enum class WebviewNavigation { reload, back, forward };

// Reload, or a step of the web view's history (through the page's own history when the
// web view cannot step); failures are printed, never returned.
void navigate_webview(Shell& shell, const std::string& label, WebviewNavigation action);

}  // namespace kelo
