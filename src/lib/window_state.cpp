/*
 * Keeps each window's saved geometry and flags in a map keyed by label, and moves it to and from a
 * JSON object of per-label objects. load replaces the map with the file's contents. restorable and
 * update filter members through WindowStateFlags. save writes the whole map to a temporary file
 * that is renamed over the target. Every member is optional both in memory and on disk, so a
 * member never recorded stays absent rather than becoming zero or false.
 */
#include "lib/window_state.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace kelo {

namespace {

// A missing or wrongly typed value leaves out unchanged. Booleans must be JSON booleans and other
// types JSON integers, so 12.5 or "12" is skipped.
template <class T>
void read_member(const nlohmann::json& object, const char* key, std::optional<T>& out) {
    const auto found = object.find(key);
    if (found == object.end()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (found->is_boolean()) out = found->template get<bool>();
    } else {
        if (found->is_number_integer()) out = found->template get<T>();
    }
}

template <class T>
void write_member(nlohmann::json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

}  // namespace

WindowStateStore::WindowStateStore(std::filesystem::path file) : file_(std::move(file)) {}

void WindowStateStore::load() {
    states_.clear();
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    // With exceptions off, bad JSON parses to a discarded value, which is not an object, so the
    // store stays empty.
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (!document.is_object()) return;
    for (const auto& [label, saved] : document.items()) {
        if (!saved.is_object()) continue;
        // A label gets an entry even if none of its members could be read.
        WindowState& state = states_[label];
        read_member(saved, "x", state.x);
        read_member(saved, "y", state.y);
        read_member(saved, "width", state.width);
        read_member(saved, "height", state.height);
        read_member(saved, "maximized", state.maximized);
        read_member(saved, "visible", state.visible);
        read_member(saved, "decorations", state.decorations);
        read_member(saved, "fullscreen", state.fullscreen);
    }
}

WindowState WindowStateStore::restorable(const std::string& label, WindowStateFlags flags) const {
    const auto found = states_.find(label);
    // An unknown label restores nothing: every member is empty.
    if (found == states_.end()) return {};
    const WindowState& saved = found->second;
    WindowState state;
    // The comma sets both coordinates together. With only_fullscreen(), for example, just
    // fullscreen is copied.
    if (flags.position) state.x = saved.x, state.y = saved.y;
    if (flags.size) state.width = saved.width, state.height = saved.height;
    if (flags.maximized) state.maximized = saved.maximized;
    if (flags.visible) state.visible = saved.visible;
    if (flags.decorations) state.decorations = saved.decorations;
    if (flags.fullscreen) state.fullscreen = saved.fullscreen;
    return state;
}

void WindowStateStore::update(const std::string& label, const WindowState& current, WindowStateFlags flags) {
    WindowState& saved = states_[label];
    // Members absent from current never erase saved ones. Position and size are stored only as
    // pairs, so a width of 800 with no height leaves the saved size unchanged.
    if (flags.position && current.x && current.y) saved.x = current.x, saved.y = current.y;
    if (flags.size && current.width && current.height) saved.width = current.width, saved.height = current.height;
    if (flags.maximized && current.maximized) saved.maximized = current.maximized;
    if (flags.visible && current.visible) saved.visible = current.visible;
    if (flags.decorations && current.decorations) saved.decorations = current.decorations;
    if (flags.fullscreen && current.fullscreen) saved.fullscreen = current.fullscreen;
}

std::optional<std::string> WindowStateStore::save() const {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [label, state] : states_) {
        // Each label is written as an object even when all its members are empty, so load will
        // recreate the entry.
        nlohmann::json& saved = document[label] = nlohmann::json::object();
        write_member(saved, "x", state.x);
        write_member(saved, "y", state.y);
        write_member(saved, "width", state.width);
        write_member(saved, "height", state.height);
        write_member(saved, "maximized", state.maximized);
        write_member(saved, "visible", state.visible);
        write_member(saved, "decorations", state.decorations);
        write_member(saved, "fullscreen", state.fullscreen);
    }
    std::error_code error;
    // Creates the data folder first, so a first save on a fresh system does not fail.
    std::filesystem::create_directories(file_.parent_path(), error);
    if (error) return error.message();
    // The temporary sits beside the target, so the rename stays inside one folder.
    const std::filesystem::path temporary = file_.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << document.dump(2) << '\n';
        // The stream closes at the end of this block, before the rename.
        if (!out.flush()) return "cannot write " + temporary.string();
    }
    // rename replaces an existing file. Any error leaves the old file in place and returns the
    // message.
    std::filesystem::rename(temporary, file_, error);
    if (error) return error.message();
    return std::nullopt;
}

}  // namespace kelo
