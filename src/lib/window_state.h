#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace kelo {

// Which parts of a window's state are saved or restored.
struct WindowStateFlags {
    bool size = false;
    bool position = false;
    bool maximized = false;
    bool visible = false;
    bool decorations = false;
    bool fullscreen = false;

    static WindowStateFlags only_fullscreen() { return {.fullscreen = true}; }
    static WindowStateFlags geometry() { return {.size = true, .position = true, .maximized = true, .decorations = true}; }
};

struct WindowState {
    std::optional<int> x, y;
    std::optional<int> width, height;
    std::optional<bool> maximized;
    std::optional<bool> visible;
    std::optional<bool> decorations;
    std::optional<bool> fullscreen;
};

// The saved state of every window, by label, in one JSON file of the data folder.
class WindowStateStore {
public:
    explicit WindowStateStore(std::filesystem::path file);

    // Reads the file; a missing or damaged one is an empty store.
    void load();
    // What restoring `label` with `flags` should apply: only flagged, saved members.
    WindowState restorable(const std::string& label, WindowStateFlags flags) const;
    // Updates the flagged members of `label`, keeping the others.
    void update(const std::string& label, const WindowState& current, WindowStateFlags flags);
    // Writes the file whole, through a temporary, so a crash never leaves half of it.
    std::optional<std::string> save() const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::map<std::string, WindowState> states_;
};

}  // namespace kelo
