#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/desktop/desktop_services.h"
#include "app/desktop/shortcut.h"
#include "lib/visibility.h"

namespace kelo {

// The global shortcut that shows or hides the windows. One press toggles once, however long the
// keys are held (the desktop repeats the press meanwhile); presses closer together than the
// debounce count once.
class ActivationShortcut {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kDebounce{300};

    // Parses and binds `text` for the app called `product_name`. Every failure is printed and the
    // app goes on without the shortcut; nothing is returned when there is no facility to report it.
    static std::unique_ptr<ActivationShortcut> set_up(DesktopServices& services, Visibility& visibility,
                                                      const std::string& text, const std::string& product_name,
                                                      Clock clock = &std::chrono::steady_clock::now);

    void on_pressed(const Shortcut& shortcut);
    void on_released(const Shortcut& shortcut);

    ActivationShortcut(Visibility& visibility, Shortcut shortcut, Clock clock);

private:
    Visibility& visibility_;
    const Shortcut shortcut_;
    const Clock clock_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point last_event_;
    bool held_ = false;
};

}  // namespace kelo
