#pragma once

#include <webkit2/webkit2.h>

namespace kelo::platform {

// What calls and voice messages need of a web view: capture, WebRTC where the engine has it, and sound that
// plays without a click. A build under test captures from the engine's mock devices instead of the machine's.
void enable_media_for_calls(WebKitSettings* settings, bool controlled_by_automation);

}  // namespace kelo::platform
