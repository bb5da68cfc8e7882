#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/desktop/main_loop.h"
#include "app/desktop/windows.h"

namespace kelo {

// Who shows and hides windows, and the one-way flag that settles the race between
// the automatic reveal of the main window and the user's first say.
class Visibility {
public:
    // `fullscreen` is the first window entry's flag: each window enters fullscreen on its first show.
    Visibility(Windows& windows, MainLoop& loop, bool fullscreen);

    // A user action decided visibility; the automatic reveals stand down.
    void mark_user_decided() { startup_reveal_done_.store(true, std::memory_order_release); }
    bool startup_reveal_done() const { return startup_reveal_done_.load(std::memory_order_acquire); }

    // The first caller wins: the window is shown (not focused), later calls do nothing.
    void reveal_once(const std::string& label);
    // reveal_once after three seconds.
    void arm_fallback_reveal(const std::string& label);
    void fullscreen_on_first_show(const std::string& label);
    // Shows and focuses a hidden window; a visible one (or one that cannot tell) is left alone.
    void reveal_window(const std::string& label);

    void show_main_for_second_launch(bool multi_window, const std::function<void()>& open_new_window);
    void hide_all();
    void show_all();
    void toggle();
    // Leaves fullscreen first (and waits for the animation), then hides.
    void close_to_hide(const std::string& label);

    static constexpr std::chrono::milliseconds kFallbackReveal{3000};
    static constexpr std::chrono::milliseconds kFullscreenExit{900};

private:
    void show_focused(const std::string& label);

    Windows& windows_;
    MainLoop& loop_;
    const bool fullscreen_;
    std::atomic<bool> startup_reveal_done_{false};
    std::mutex fullscreen_labels_mutex_;
    std::vector<std::string> fullscreen_labels_;
};

}  // namespace kelo
