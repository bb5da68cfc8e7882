#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "app/desktop/window_state.h"
#include "util/error.h"

namespace kelo {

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
    Status save() const;

    // More than any number of windows the app would save.
    static constexpr std::size_t kFileLimit = 1024 * 1024;

private:
    std::filesystem::path file_;
    std::map<std::string, WindowState> states_;
};

}  // namespace kelo
