/*
 * Turns a parsed Shortcut into the three spellings other code needs: an X keysym for its key, a
 * desktop-portal trigger string, and a label a person reads. key_symbol lowercases single
 * characters and maps the notation's longer names through kKeysyms. portal_trigger builds on
 * key_symbol, while shortcut_label keeps the notation's own key name.
 */
#include "app/desktop/shortcut_names.h"

#include <cctype>
#include <string_view>
#include <utility>

namespace kelo {

namespace {

// X keysym names of the keys the notation names otherwise.
constexpr std::pair<std::string_view, std::string_view> kKeysyms[] = {
    {"Space", "space"}, {"Enter", "Return"}, {"Backspace", "BackSpace"}, {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"}, {"Plus", "plus"}, {"Minus", "minus"}, {"Equal", "equal"},
    {"Comma", "comma"}, {"Period", "period"}, {"Slash", "slash"}, {"Backslash", "backslash"},
    {"Semicolon", "semicolon"}, {"Quote", "apostrophe"}, {"BracketLeft", "bracketleft"},
    {"BracketRight", "bracketright"}, {"Backquote", "grave"},
};

}  // namespace

std::string key_symbol(const std::string& key) {
    // A one-character key is lowercased, so "K" gives "k" and "7" stays "7"; named keys such as
    // "Comma" are longer than one character and go on to the table.
    if (key.size() == 1) return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0]))));
    for (const auto& [name, sym] : kKeysyms)
        if (key == name) return std::string(sym);
    return key;  // Tab, Escape, Delete, Insert, Home, End, the arrows and F1-F24 are their own names
}

std::optional<std::string> portal_trigger(const Shortcut& shortcut) {
    if (shortcut.alt_graph) return std::nullopt;
    std::string trigger;
    // The modifiers are written in a fixed order whatever order the text had, so Shift+Ctrl+K and
    // Ctrl+Shift+K both give "CTRL+SHIFT+k".
    if (shortcut.control) trigger += "CTRL+";
    if (shortcut.alt) trigger += "ALT+";
    if (shortcut.shift) trigger += "SHIFT+";
    if (shortcut.super) trigger += "LOGO+";
    return trigger + key_symbol(shortcut.key);
}

std::string shortcut_label(const Shortcut& shortcut) {
    std::string label;
    if (shortcut.control) label += "Ctrl+";
    if (shortcut.alt) label += "Alt+";
    if (shortcut.alt_graph) label += "AltGr+";
    if (shortcut.shift) label += "Shift+";
    if (shortcut.super) label += "Super+";
    return label + shortcut.key;
}

}  // namespace kelo
