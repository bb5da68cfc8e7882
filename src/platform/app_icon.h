#pragma once

#include <string_view>

namespace kelo::platform {

// Makes `image` (PNG bytes built into the program) every window's icon, and so the About dialog's
// and the tray's fallback. Decoding it waits until idle, as windows appear only once their page has
// loaded; whatever needs the icon sooner asks for it with `app_icon_now`. A damaged image is
// reported once, and the windows keep the desktop's icon for the app.
void use_app_icon_soon(std::string_view image);
void app_icon_now();

}  // namespace kelo::platform
