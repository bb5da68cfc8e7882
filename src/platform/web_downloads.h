#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "app/window/webview_downloads.h"

namespace kelo::platform {

// Steers every download the web engine starts on its own through `downloads`; `label_of`
// names the window of a web view ("" when none).
void steer_web_downloads(WebKitWebContext* context, WebviewDownloads& downloads,
                         std::function<std::string(WebKitWebView*)> label_of);

}  // namespace kelo::platform
