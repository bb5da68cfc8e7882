/*
 * Reads accelerator text such as "CmdOrCtrl+Shift+G" into a Shortcut. The text splits on '+',
 * every name but the last must be a modifier, and the last must be a key, all matched
 * case-insensitively. Each error says which name failed and why.
 */
#include "app/desktop/shortcut.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace kelo {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Lets names be written with spaces around the '+', as in "Ctrl + A".
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Named keys by every name they go by (letters, digits and F1-F24 are read apart).
constexpr std::pair<std::string_view, std::string_view> kKeyNames[] = {
    {"space", "Space"}, {"tab", "Tab"}, {"enter", "Enter"}, {"return", "Enter"},
    {"escape", "Escape"}, {"esc", "Escape"}, {"backspace", "Backspace"}, {"delete", "Delete"},
    {"del", "Delete"}, {"insert", "Insert"}, {"home", "Home"}, {"end", "End"},
    {"pageup", "PageUp"}, {"pagedown", "PageDown"}, {"up", "Up"}, {"arrowup", "Up"},
    {"down", "Down"}, {"arrowdown", "Down"}, {"left", "Left"}, {"arrowleft", "Left"},
    {"right", "Right"}, {"arrowright", "Right"}, {"plus", "Plus"}, {"minus", "Minus"},
    {"-", "Minus"}, {"equal", "Equal"}, {"=", "Equal"}, {"comma", "Comma"},
    {",", "Comma"}, {"period", "Period"}, {".", "Period"}, {"slash", "Slash"},
    {"/", "Slash"}, {"backslash", "Backslash"}, {"\\", "Backslash"}, {"semicolon", "Semicolon"},
    {";", "Semicolon"}, {"quote", "Quote"}, {"'", "Quote"}, {"bracketleft", "BracketLeft"},
    {"[", "BracketLeft"}, {"bracketright", "BracketRight"}, {"]", "BracketRight"}, {"backquote", "Backquote"},
    {"`", "Backquote"},
};

// Sets the modifier `name` stands for; false when it is none.
bool apply_modifier(const std::string& name, Shortcut& shortcut) {
    // Cmd-or-Ctrl is Ctrl away from macOS; Cmd itself is the Super key.
    if (name == "cmdorctrl" || name == "commandorcontrol" || name == "ctrl" || name == "control")
        shortcut.control = true;
    else if (name == "cmd" || name == "command" || name == "super" || name == "meta")
        shortcut.super = true;
    else if (name == "shift")
        shortcut.shift = true;
    else if (name == "alt" || name == "option")
        shortcut.alt = true;
    else if (name == "altgr")
        shortcut.alt_graph = true;
    else
        return false;
    return true;
}

// The key's own name for every name the notation accepts, or empty.
std::string key_name(const std::string& name) {
    // A single letter or digit is its own key, upper-cased, so "g" gives "G".
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    // For F keys, "f12" gives "F12", while "f0", "f25" and the zero-led "f05" are rejected. At
    // most two digits reach stoi, so it cannot overflow, and a lone "f" was already taken as a
    // letter above.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
        std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const int number = std::stoi(name.substr(1));
        if (number >= 1 && number <= 24 && name[1] != '0') return "F" + std::to_string(number);
        return "";
    }
    // Lookups use the lower-cased name, so "PageUp" and "pageup" both find "PageUp".
    for (const auto& [alias, key] : kKeyNames)
        if (name == alias) return std::string(key);
    return "";
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
    if (trim(text).empty()) return Error{"the shortcut is empty"};
    std::vector<std::string_view> parts;
    // Splits on every '+' and keeps empty pieces. "Ctrl++" gives "Ctrl", "" and "", so the plus
    // key must be written "plus".
    for (std::size_t start = 0;;) {
        const auto plus = text.find('+', start);
        parts.push_back(trim(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    Shortcut shortcut;
    // Every name before the last must be a modifier; repeating one, as in "Ctrl+Control+A", is
    // accepted.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string part(parts[i]);
        if (part.empty()) return Error{"an empty name before a '+'"};
        if (apply_modifier(lower(part), shortcut)) continue;
        // A key in a modifier's place, as in "A+Ctrl", gets its own message instead of "unknown
        // modifier".
        if (!key_name(lower(part)).empty()) return Error{"'" + part + "' is a key, and only the last name may be one"};
        return Error{"unknown modifier '" + part + "'"};
    }
    const std::string last(parts.back());
    if (last.empty()) return Error{"a key must follow the last '+'"};
    shortcut.key = key_name(lower(last));
    if (!shortcut.key.empty()) return shortcut;
    // Text ending on a modifier, such as "Ctrl+Shift" or a lone "Shift", is told it lacks a key. A
    // scratch Shortcut is used so this test changes nothing.
    if (Shortcut ignored; apply_modifier(lower(last), ignored)) return Error{"no key after the modifiers"};
    return Error{"unknown key '" + last + "'"};
}

}  // namespace kelo
