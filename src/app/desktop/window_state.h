/*
 * Names which parts of a window's state take part in a save or restore, and carries the values of
 * such parts, each of which may be absent.
 */
#pragma once

#include <optional>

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
    // Every part except visibility and fullscreen.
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

}  // namespace kelo
