#include "platform/accelerators.h"

#include <glib.h>

#include <string_view>
#include <utility>

namespace kelo::platform {

namespace {

// X keysym names of the keys the notation names otherwise.
constexpr std::pair<std::string_view, std::string_view> kKeysyms[] = {
    {"Space", "space"}, {"Enter", "Return"}, {"Backspace", "BackSpace"}, {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"}, {"Plus", "plus"}, {"Minus", "minus"}, {"Equal", "equal"},
    {"Comma", "comma"}, {"Period", "period"}, {"Slash", "slash"}, {"Backslash", "backslash"},
    {"Semicolon", "semicolon"}, {"Quote", "apostrophe"}, {"BracketLeft", "bracketleft"},
    {"BracketRight", "bracketright"}, {"Backquote", "grave"},
};

std::string keysym(const std::string& key) {
    if (key.size() == 1) return std::string(1, static_cast<char>(g_ascii_tolower(key[0])));
    for (const auto& [name, sym] : kKeysyms)
        if (key == name) return std::string(sym);
    return key;  // Tab, Escape, Delete, Insert, Home, End, the arrows and F1-F24 are their own names
}

}  // namespace

std::string gtk_accelerator(const Shortcut& shortcut) {
    std::string accelerator;
    if (shortcut.control) accelerator += "<Control>";
    if (shortcut.shift) accelerator += "<Shift>";
    if (shortcut.alt) accelerator += "<Alt>";
    if (shortcut.alt_graph) accelerator += "<Mod5>";  // where X puts ISO_Level3_Shift
    if (shortcut.super) accelerator += "<Super>";
    return accelerator + keysym(shortcut.key);
}

std::vector<std::string> gtk_accelerators(std::string_view text) {
    if (text.empty()) return {};
    auto parsed = parse_shortcut(text);
    if (!parsed.ok()) return {};
    const Shortcut* shortcut = &parsed.value();
    std::vector<std::string> names{gtk_accelerator(*shortcut)};
    // Keyboards put "+" on the "=" key, so either zooms in, as in browsers.
    if (shortcut->key == "Equal") {
        Shortcut plus = *shortcut;
        plus.key = "Plus";
        names.push_back(gtk_accelerator(plus));
    }
    return names;
}

}  // namespace kelo::platform
