#pragma once

#include <functional>

namespace kelo::platform {

// History swipes come only from a touchpad or a touchscreen, and for them the web view keeps a screen-sized
// snapshot of every page it leaves in this process (WebKitGTK caps the store at 400 MB and offers no way to
// size or empty it). So the gestures are on only while such a device is there.
bool swipe_device_present();

// Calls `changed` with the new answer whenever a pointing device comes or goes; after the display is open.
void watch_swipe_devices(std::function<void(bool present)> changed);

}  // namespace kelo::platform
