#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace kelo {

// A global shortcut: modifiers and one key. The key is named as the notation spells it
// best ("K", "7", "F5", "Space", "Comma"), whichever alias the text used.
struct Shortcut {
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool alt_graph = false;
    bool super = false;
    std::string key;

    bool operator==(const Shortcut&) const = default;
};

// "CmdOrCtrl+Shift+K": modifier names, then one key, joined by "+", in any letter case.
Result<Shortcut> parse_shortcut(std::string_view text);

}  // namespace kelo
