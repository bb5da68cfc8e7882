#include "platform/global_shortcuts.h"

#include <keybinder.h>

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

std::string keybinder_accelerator(const Shortcut& shortcut) {
    std::string accelerator;
    if (shortcut.control) accelerator += "<Control>";
    if (shortcut.shift) accelerator += "<Shift>";
    if (shortcut.alt) accelerator += "<Alt>";
    if (shortcut.alt_graph) accelerator += "<Mod5>";  // where X puts ISO_Level3_Shift
    if (shortcut.super) accelerator += "<Super>";
    return accelerator + keysym(shortcut.key);
}

GlobalShortcuts::~GlobalShortcuts() {
    for (const auto& binding : bindings_) keybinder_unbind_all(binding->accelerator.c_str());
}

Status GlobalShortcuts::start(std::function<void(const Shortcut&)> pressed) {
    if (!keybinder_supported()) return Error{"global shortcuts need an X11 display"};
    keybinder_init();
    // Cooked matching reads Shift+K as the keysym "K" with Shift used up, so it never matches
    // "<Shift>k"; raw matching compares the key and the modifiers as pressed. Only after init,
    // which resets it.
    keybinder_set_use_cooked_accelerators(FALSE);
    pressed_ = std::move(pressed);
    return std::nullopt;
}

Status GlobalShortcuts::bind(const Shortcut& shortcut) {
    auto binding = std::make_unique<Binding>(Binding{this, shortcut, keybinder_accelerator(shortcut)});
    const auto handler = +[](const char*, void* data) {
        const auto* bound = static_cast<Binding*>(data);
        if (bound->owner->pressed_) bound->owner->pressed_(bound->shortcut);
    };
    if (!keybinder_bind(binding->accelerator.c_str(), handler, binding.get()))
        return Error{"the keys " + binding->accelerator + " are taken by another application or do not exist"};
    bindings_.push_back(std::move(binding));
    return std::nullopt;
}

}  // namespace kelo::platform
