#pragma once

#include <webkit2/webkit2.h>

namespace kelo::platform {

// Serves the app's own front-end files, compiled in, at kelo://localhost/.
void register_local_content(WebKitWebContext* context);

}  // namespace kelo::platform
