#pragma once

#include <webkit2/webkit2.h>

namespace kelo::platform {

// Text fields get the engine's spell checking, with its suggestions in their context menu, in the
// languages of the user's locale; where the locale names none, in a dictionary the desktop has.
// Loading dictionaries takes a while and no page needs them to appear, so it waits until idle.
void check_spelling_when_idle(WebKitWebContext* context);

}  // namespace kelo::platform
