#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace kelo {

// A page's request for a new window.
struct PopupRequest {
    std::string url;
    std::string name;           // the window name it gave window.open, or the link's target
    bool user_gesture = false;  // the engine's word that a person's input started it
};

// What the desktop reports to the app, always on the main thread.
class DesktopEvents {
public:
    virtual ~DesktopEvents() = default;

    // Once, when the main loop starts; an error is fatal.
    virtual Status on_setup() = 0;
    // The app was launched again while running.
    virtual void on_second_launch() = 0;
    virtual void on_exit() = 0;

    virtual void on_page_loaded(const std::string& label, const std::string& url) = 0;
    // The window's address changed: a new page, a redirect, or the page's own history entry.
    virtual void on_address_changed(const std::string& label, const std::string& url) = 0;
    // True when the window stays (hidden) instead of closing.
    virtual bool on_close_requested(const std::string& label) = 0;
    // A page of `opener` asks for a new window: the new window's label, or none.
    virtual std::optional<std::string> on_new_window_request(const std::string& opener, const PopupRequest& request) = 0;
    // A person clicked, typed or touched in the window (never a page's own events).
    virtual void on_user_input(const std::string& label) = 0;
    // A message through the bridge; `answer` takes the reply's JSON text, once.
    virtual void on_bridge_call(std::string_view message, std::function<void(const std::string&)> answer) = 0;

    // A web view downloads `address` by itself: `choose` takes the file to write it to, or none to refuse,
    // now or later. `proposed` is the name the web view suggests.
    virtual void on_download_started(const std::string& label, const std::string& address,
                                     const std::optional<std::string>& proposed,
                                     std::function<void(std::optional<std::filesystem::path>)> choose) = 0;
    // The user's answer to the window's bar of downloads held for want of a click.
    virtual void on_held_downloads_answer(const std::string& label, bool allow) = 0;
    // `written` is where the web view says it wrote the file, when it says.
    virtual void on_download_finished(const std::string& label, const std::string& address,
                                      const std::optional<std::filesystem::path>& written, bool success) = 0;
};

}  // namespace kelo
