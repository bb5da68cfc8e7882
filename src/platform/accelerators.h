#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/shortcut.h"

namespace kelo::platform {

// GTK's accelerator notation (which keybinder reads too), e.g. "<Control><Shift>k".
std::string gtk_accelerator(const Shortcut& shortcut);

// The accelerators for a key written as "CmdOrCtrl+Shift+K"; none when it does not parse.
std::vector<std::string> gtk_accelerators(std::string_view text);

}  // namespace kelo::platform
