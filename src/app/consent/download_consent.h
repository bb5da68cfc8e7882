#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/consent/user_activation.h"
#include "app/desktop/windows.h"

namespace kelo {

// Downloads a page starts without a click: the first from a page is saved, as browsers do; further ones
// wait, counted in a bar of the window, until the user allows or blocks them. A new page drops what its
// predecessor left waiting.
class DownloadConsent {
public:
    // More than this are blocked at once: a page cannot fill the app's memory with waiting downloads.
    static constexpr std::size_t kHeldLimit = 64;

    DownloadConsent(Windows& windows, UserActivation& activation) : windows_(windows), activation_(activation) {}

    // `proceed(true)` now, when a click started it or it is the page's first without one; otherwise once the
    // user has answered the window's bar, with the answer.
    void ask(const std::string& label, std::function<void(bool allowed)> proceed);
    // The user's answer for every download the window holds.
    void answer(const std::string& label, bool allow);
    // The window shows a new page, or is gone.
    void page_changed(const std::string& label);

private:
    struct Page {
        bool first_without_click_used = false;
        std::vector<std::function<void(bool)>> held;
    };

    Windows& windows_;
    UserActivation& activation_;
    std::map<std::string, Page> pages_;
};

}  // namespace kelo
