#include "lib/visibility.h"

#include <algorithm>

#include "app/window/window_builder.h"

namespace kelo {

Visibility::Visibility(Shell& shell, bool fullscreen) : shell_(shell), fullscreen_(fullscreen) {}

void Visibility::reveal_once(const std::string& label) {
    if (startup_reveal_done_.exchange(true, std::memory_order_acq_rel)) return;
    shell_.post([this, label] {
        shell_.show(label);
        fullscreen_on_first_show(label);
    });
}

void Visibility::arm_fallback_reveal(const std::string& label) {
    shell_.run_after(kFallbackReveal, [this, label] { reveal_once(label); });
}

void Visibility::fullscreen_on_first_show(const std::string& label) {
    if (!fullscreen_) return;
    const std::lock_guard lock(fullscreen_labels_mutex_);
    const bool listed = std::find(fullscreen_labels_.begin(), fullscreen_labels_.end(), label) != fullscreen_labels_.end();
    if (listed) return;
    if (!shell_.is_fullscreen(label).value_or(false)) shell_.set_fullscreen(label, true);
    fullscreen_labels_.push_back(label);
}

void Visibility::show_focused(const std::string& label) {
    shell_.unminimize(label);
    shell_.show(label);
    fullscreen_on_first_show(label);
    shell_.focus(label);
}

void Visibility::show_main_for_second_launch(bool multi_window, const std::function<void()>& open_new_window) {
    if (multi_window) {
        open_new_window();
        return;
    }
    if (!shell_.has_window(kMainLabel)) return;
    mark_user_decided();
    show_focused(kMainLabel);
}

void Visibility::hide_all() {
    for (const std::string& label : shell_.window_labels()) shell_.hide(label);
}

void Visibility::show_all() {
    const auto labels = shell_.window_labels();
    for (const std::string& label : labels) {
        shell_.unminimize(label);
        shell_.show(label);
        fullscreen_on_first_show(label);
    }
    if (shell_.has_window(kMainLabel)) shell_.focus(kMainLabel);
    else if (!labels.empty()) shell_.focus(labels.front());
}

void Visibility::toggle() {
    const auto labels = shell_.window_labels();
    const bool any_shown = std::any_of(labels.begin(), labels.end(), [&](const std::string& label) {
        return shell_.is_visible(label).value_or(false) && !shell_.is_minimized(label).value_or(false);
    });
    any_shown ? hide_all() : show_all();
}

void Visibility::close_to_hide(const std::string& label) {
    shell_.post([this, label] {
        if (shell_.is_fullscreen(label).value_or(false)) {
            shell_.set_fullscreen(label, false);
            shell_.run_after(kFullscreenExit, [this, label] { shell_.hide(label); });
        } else {
            shell_.hide(label);
        }
    });
}

}  // namespace kelo
