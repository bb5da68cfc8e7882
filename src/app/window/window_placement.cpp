/*
 * Brings a saved window state onto the current monitors. It drops unusable sizes, caps the size to
 * the primary monitor (the first in the list) less a panel allowance, and moves the window onto
 * the primary monitor only when no monitor shows a grabbable strip of its top edge.
 */
#include "app/window/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace kelo {

namespace {

// What of a window must show to be found and dragged back: a piece of its top edge.
constexpr int kGrabWidth = 100;
constexpr int kGrabHeight = 40;
// Height left to the desktop's panels; a primary monitor no taller than this is treated as
// unusable.
constexpr int kPanels = 40;

// Intersects the window's top strip, up to 100 wide and 40 high, with one monitor, in 64-bit so x
// + width cannot overflow int; e.g. x = -150, width 200 on a monitor at x 0 leaves 50 < 100,
// false.
bool shows_enough(std::int64_t x, std::int64_t y, std::int64_t width, const MonitorArea& monitor) {
    const std::int64_t wanted = std::min<std::int64_t>(width, kGrabWidth);
    const std::int64_t left = std::max<std::int64_t>(x, monitor.x);
    const std::int64_t right = std::min<std::int64_t>(x + width, std::int64_t{monitor.x} + monitor.width);
    const std::int64_t top = std::max<std::int64_t>(y, monitor.y);
    const std::int64_t bottom = std::min<std::int64_t>(y + kGrabHeight, std::int64_t{monitor.y} + monitor.height);
    return right - left >= wanted && bottom - top >= kGrabHeight;
}

}  // namespace

WindowState fit_on_screen(WindowState state, const std::vector<MonitorArea>& monitors) {
    // A zero or negative size is dropped whole, leaving sizing to the desktop.
    if (state.width && state.height && (*state.width <= 0 || *state.height <= 0)) state.width = state.height = {};
    // Half a size is no size either.
    if (state.width.has_value() != state.height.has_value()) state.width = state.height = {};
    // Without a usable primary monitor, only the size clean-up above applies.
    if (monitors.empty() || monitors.front().width <= 0 || monitors.front().height <= kPanels) return state;
    const MonitorArea& primary = monitors.front();
    if (state.width) {
        state.width = std::min(*state.width, primary.width);
        state.height = std::min(*state.height, primary.height - kPanels);
    }
    // Without both coordinates the desktop places the window, so there is nothing to check.
    if (!state.x || !state.y) return state;
    // A window of unknown size is judged by the strip alone.
    const int width = state.width.value_or(kGrabWidth);
    const int height = state.height.value_or(kGrabHeight);
    if (std::any_of(monitors.begin(), monitors.end(),
                    [&](const MonitorArea& monitor) { return shows_enough(*state.x, *state.y, width, monitor); }))
        return state;
    // The max keeps clamp's upper bound from falling below its lower one when the window is wider
    // than the monitor; it then sits at the monitor's left edge.
    state.x = std::clamp(*state.x, primary.x, std::max(primary.x, primary.x + primary.width - width));
    state.y = std::clamp(*state.y, primary.y, std::max(primary.y, primary.y + primary.height - height));
    return state;
}

}  // namespace kelo
