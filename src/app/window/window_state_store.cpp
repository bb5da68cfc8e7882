/*
 * Keeps each window's saved state in a map by label and moves it to and from a JSON object holding
 * one object per label. Two member tables pair each WindowState field with its JSON key and the
 * WindowStateFlags flag covering it, and for_each_member walks both, so load, restorable, update
 * and save treat every member alike. restorable sees only what load or update put in the map, and
 * update changes memory alone until save writes the file.
 */
#include "app/window/window_state_store.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/window/session_files.h"

namespace kelo {

namespace {

// Each member with its key in the file and the flag that covers it.
template <class T>
struct Member {
    const char* key;
    // Pointers to members let one entry both read and write the same field of any WindowState.
    std::optional<T> WindowState::*field;
    bool WindowStateFlags::*flag;
};

constexpr Member<int> kNumbers[] = {
    {"x", &WindowState::x, &WindowStateFlags::position},
    {"y", &WindowState::y, &WindowStateFlags::position},
    {"width", &WindowState::width, &WindowStateFlags::size},
    {"height", &WindowState::height, &WindowStateFlags::size},
};
constexpr Member<bool> kSwitches[] = {
    {"maximized", &WindowState::maximized, &WindowStateFlags::maximized},
    {"visible", &WindowState::visible, &WindowStateFlags::visible},
    {"decorations", &WindowState::decorations, &WindowStateFlags::decorations},
    {"fullscreen", &WindowState::fullscreen, &WindowStateFlags::fullscreen},
};

// The generic lambda is instantiated once for Member<int> and once for Member<bool>, so each visit
// knows its value type.
template <class Visit>
void for_each_member(Visit visit) {
    for (const auto& member : kNumbers) visit(member);
    for (const auto& member : kSwitches) visit(member);
}

}  // namespace

WindowStateStore::WindowStateStore(std::filesystem::path file) : file_(std::move(file)) {}

void WindowStateStore::load() {
    // Cleared first so a repeated load reflects only the file, and a missing file empties the
    // store.
    states_.clear();
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    // With exceptions off, bad JSON parses to a discarded value, which is not an object, so the
    // store stays empty.
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (!document.is_object()) return;
    for (const auto& item : document.items()) {
        const nlohmann::json& saved = item.value();
        if (!saved.is_object()) continue;
        // A label gets an entry even when none of its members is usable.
        WindowState& state = states_[item.key()];
        for_each_member([&](const auto& member) {
            const auto found = saved.find(member.key);
            if (found == saved.end()) return;
            using T = typename std::decay_t<decltype(state.*member.field)>::value_type;
            // A value of the wrong JSON type is skipped and the member stays unset; e.g. "x": 1.5
            // or "maximized": 1 is ignored.
            const bool fits = std::is_same_v<T, bool> ? found->is_boolean() : found->is_number_integer();
            if (fits) state.*member.field = found->template get<T>();
        });
    }
}

WindowState WindowStateStore::restorable(const std::string& label, WindowStateFlags flags) const {
    const auto found = states_.find(label);
    // An unknown label restores nothing.
    if (found == states_.end()) return {};
    WindowState state;
    for_each_member([&](const auto& member) {
        // Unflagged members stay empty, so the caller applies only what the flags allow.
        if (flags.*member.flag) state.*member.field = found->second.*member.field;
    });
    return state;
}

void WindowStateStore::update(const std::string& label, const WindowState& current, WindowStateFlags flags) {
    WindowState& saved = states_[label];
    for_each_member([&](const auto& member) {
        // An unset current member leaves the saved one in place rather than erasing it.
        if (flags.*member.flag && current.*member.field) saved.*member.field = current.*member.field;
    });
}

Status WindowStateStore::save() const {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& entry : states_) {
        const WindowState& state = entry.second;
        nlohmann::json& saved = document[entry.first] = nlohmann::json::object();
        for_each_member([&](const auto& member) {
            // Unset members are left out of the file, so load later leaves them unset too.
            if (state.*member.field) saved[member.key] = *(state.*member.field);
        });
    }
    return write_text_file(file_, document.dump(2) + '\n');
}

}  // namespace kelo
