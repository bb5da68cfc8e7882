/*
 * Turns parsed shortcuts into GTK accelerator strings: modifiers in a fixed order, then the key's
 * name from key_symbol.
 */
#include "platform/accelerators.h"

#include "app/desktop/shortcut_names.h"

namespace kelo::platform {

std::string gtk_accelerator(const Shortcut& shortcut) {
    std::string accelerator;
    if (shortcut.control) accelerator += "<Control>";
    if (shortcut.shift) accelerator += "<Shift>";
    if (shortcut.alt) accelerator += "<Alt>";
    if (shortcut.alt_graph) accelerator += "<Mod5>";  // where X puts ISO_Level3_Shift
    if (shortcut.super) accelerator += "<Super>";
    return accelerator + key_symbol(shortcut.key);
}

std::vector<std::string> gtk_accelerators(std::string_view text) {
    if (text.empty()) return {};
    auto parsed = parse_shortcut(text);
    // Empty or unparseable text yields no accelerators rather than an error.
    if (!parsed.ok()) return {};
    const Shortcut* shortcut = &parsed.value();
    std::vector<std::string> names{gtk_accelerator(*shortcut)};
    // Keyboards put "+" on the "=" key, so either zooms in, as in browsers.
    if (shortcut->key == "Equal") {
        // The copy keeps every modifier and changes only the key, so Ctrl+= also binds Ctrl with
        // Plus.
        Shortcut plus = *shortcut;
        plus.key = "Plus";
        names.push_back(gtk_accelerator(plus));
    }
    return names;
}

}  // namespace kelo::platform
