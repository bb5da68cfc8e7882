/*
 * Decides when windows show, hide and enter fullscreen, working only through Windows calls and the
 * MainLoop. One one-way atomic flag lets exactly one of three things win: the startup reveal, the
 * fallback timer, or a user action. reveal_once acts only if it is the first to set the flag, and
 * mark_user_decided sets it outright. Fullscreen is applied at most once per label, tracked in a
 * mutex-guarded list, so later shows respect the user's own fullscreen choice.
 */
#include "lib/visibility.h"

#include <algorithm>

#include "app/window/window_labels.h"
#include "util/startup_trace.h"

namespace kelo {

Visibility::Visibility(Windows& windows, MainLoop& loop, bool fullscreen)
    : windows_(windows), loop_(loop), fullscreen_(fullscreen) {}

void Visibility::reveal_once(const std::string& label) {
    // exchange returns the previous value, so only the call that flips false to true goes on.
    if (startup_reveal_done_.exchange(true, std::memory_order_acq_rel)) return;
    // The show itself is posted, so it runs on the main loop whichever thread won the race.
    loop_.post([this, label] {
        trace_startup("main window shown");
        windows_.show(label);
        fullscreen_on_first_show(label);
    });
}

void Visibility::arm_fallback_reveal(const std::string& label) {
    // If the page's own reveal already ran, or the user decided, this timed call finds the flag
    // set and does nothing.
    loop_.run_after(kFallbackReveal, [this, label] { reveal_once(label); });
}

void Visibility::fullscreen_on_first_show(const std::string& label) {
    if (!fullscreen_) return;
    const std::lock_guard lock(fullscreen_labels_mutex_);
    const bool listed = std::find(fullscreen_labels_.begin(), fullscreen_labels_.end(), label) != fullscreen_labels_.end();
    if (listed) return;
    // The label is recorded even when the window was already fullscreen, so it is never forced
    // again.
    if (!windows_.is_fullscreen(label).value_or(false)) windows_.set_fullscreen(label, true);
    fullscreen_labels_.push_back(label);
}

void Visibility::reveal_window(const std::string& label) {
    // A window whose visibility cannot be read counts as visible and is left alone.
    if (windows_.is_visible(label).value_or(true)) return;
    windows_.show(label);
    fullscreen_on_first_show(label);
    windows_.focus(label);
}

void Visibility::show_focused(const std::string& label) {
    windows_.unminimize(label);
    windows_.show(label);
    fullscreen_on_first_show(label);
    windows_.focus(label);
}

void Visibility::show_main_for_second_launch(bool multi_window, const std::function<void()>& open_new_window) {
    if (multi_window) {
        open_new_window();
        return;
    }
    // With no main window this returns without setting the user flag.
    if (!windows_.has_window(kMainLabel)) return;
    mark_user_decided();
    show_focused(kMainLabel);
}

void Visibility::hide_all() {
    for (const std::string& label : windows_.window_labels()) windows_.hide(label);
}

void Visibility::show_all() {
    const auto labels = windows_.window_labels();
    for (const std::string& label : labels) {
        windows_.unminimize(label);
        windows_.show(label);
        fullscreen_on_first_show(label);
    }
    // Focus goes to the main window when it exists, otherwise to the first listed window. With
    // none, nothing is focused.
    if (windows_.has_window(kMainLabel)) windows_.focus(kMainLabel);
    else if (!labels.empty()) windows_.focus(labels.front());
}

void Visibility::toggle() {
    const auto labels = windows_.window_labels();
    const bool any_shown = std::any_of(labels.begin(), labels.end(), [&](const std::string& label) {
        // Minimized windows count as hidden, so toggling when every window is minimized restores
        // them rather than hiding them.
        return windows_.is_visible(label).value_or(false) && !windows_.is_minimized(label).value_or(false);
    });
    any_shown ? hide_all() : show_all();
}

void Visibility::close_to_hide(const std::string& label) {
    loop_.post([this, label] {
        // Hiding is delayed by kFullscreenExit (900 ms) after leaving fullscreen. Non-fullscreen
        // windows hide at once.
        if (windows_.is_fullscreen(label).value_or(false)) {
            windows_.set_fullscreen(label, false);
            loop_.run_after(kFullscreenExit, [this, label] { windows_.hide(label); });
        } else {
            windows_.hide(label);
        }
    });
}

}  // namespace kelo
