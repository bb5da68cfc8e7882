#pragma once

#include <optional>
#include <string>

#include "app/desktop/shortcut.h"

namespace kelo {

// The X keysym name of a shortcut's key ("k", "space", "Page_Up", "F5"), which GTK and xkbcommon read too.
std::string key_symbol(const std::string& key);

// The trigger the desktop portal takes as the preferred keys: xkbcommon's modifier and key names
// joined by "+", e.g. "CTRL+SHIFT+k". None for AltGr, which that notation has no name for.
std::optional<std::string> portal_trigger(const Shortcut& shortcut);

// The keys as a person reads them in keyboard settings, e.g. "Ctrl+Shift+K".
std::string shortcut_label(const Shortcut& shortcut);

}  // namespace kelo
