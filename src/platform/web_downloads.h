#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "app/desktop/desktop_events.h"

namespace kelo::platform {

// Reports every download the web engine starts on its own to `events`, which choose its file;
// `label_of` names the window of a web view ("" when none).
void steer_web_downloads(WebKitWebContext* context, DesktopEvents& events,
                         std::function<std::string(WebKitWebView*)> label_of);

}  // namespace kelo::platform
