/*
 * Opens further app windows under fresh labels and reveals them. open_new_window takes the next
 * label and lets open_configured_window build the window. When that returns false, it schedules a
 * reveal after Visibility::kFallbackReveal, which runs only if the window still exists.
 */
#include "app/window/new_windows.h"

#include "app/window/window_builder.h"

namespace kelo {

std::string next_window_label(AppState& state) {
    // fetch_add returns the old value, so the first call yields kelo-1.
    return "kelo-" + std::to_string(state.window_counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

void reveal_window(Shell& shell, Visibility& visibility, const std::string& label) {
    // A visibility that cannot be read counts as visible, so such a window is left alone.
    if (shell.is_visible(label).value_or(true)) return;
    shell.show(label);
    visibility.fullscreen_on_first_show(label);
    shell.focus(label);
}

void open_new_window(Shell& shell, AppState& state, Visibility& visibility) {
    const std::string label = next_window_label(state);
    if (open_configured_window(shell, state, label)) return;
    // The label is captured by value, while shell and visibility are captured by reference and
    // must outlive the delay.
    shell.run_after(Visibility::kFallbackReveal, [&shell, &visibility, label] {
        if (shell.has_window(label)) reveal_window(shell, visibility, label);
    });
}

}  // namespace kelo
