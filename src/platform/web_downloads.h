#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "app/desktop/desktop_events.h"

namespace kelo::platform {

// Reports every download the web engine starts on its own to `events`, which choose its file;
// `label_of` names the window of a web view ("" when none). A saved file gets `file_mode`.
void steer_web_downloads(WebKitWebContext* context, DesktopEvents& events,
                         std::function<std::string(WebKitWebView*)> label_of, mode_t file_mode);

}  // namespace kelo::platform
