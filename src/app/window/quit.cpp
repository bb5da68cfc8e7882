/*
 * Asks each window's page in turn to leave, then saves window state and exits. Each prompt's
 * callback starts the next prompt, so the window labels are read once up front and shared.
 */
#include "app/window/quit.h"

#include <memory>
#include <string>
#include <vector>

namespace kelo {

namespace {

// Each pending callback keeps the labels alive through its shared_ptr. A false answer drops go_on
// and ends the chain. With no windows, go_on runs at once.
void ask_from(Windows& windows, std::shared_ptr<const std::vector<std::string>> labels, std::size_t next,
              std::function<void()> go_on) {
    if (next == labels->size()) return go_on();
    const std::string& label = (*labels)[next];
    windows.ask_to_leave(label, [&windows, labels, next, go_on = std::move(go_on)](bool leave) mutable {
        if (leave) ask_from(windows, std::move(labels), next + 1, std::move(go_on));
    });
}

}  // namespace

void quit_saving_window_state(Windows& windows, MainLoop& loop, bool fullscreen) {
    windows.save_window_state({.size = true, .position = true, .maximized = true, .visible = true,
                               .decorations = true, .fullscreen = fullscreen});
    loop.exit(0);
}

void when_pages_agree_to_leave(Windows& windows, std::function<void()> go_on) {
    auto labels = std::make_shared<const std::vector<std::string>>(windows.window_labels());
    ask_from(windows, std::move(labels), 0, std::move(go_on));
}

void quit_when_pages_agree(Windows& windows, MainLoop& loop, bool fullscreen) {
    when_pages_agree_to_leave(windows, [&windows, &loop, fullscreen] { quit_saving_window_state(windows, loop, fullscreen); });
}

}  // namespace kelo
