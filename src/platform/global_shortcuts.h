#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop_services.h"
#include "app/desktop/shortcut.h"
#include "platform/accelerators.h"

namespace kelo::platform {

// Global shortcuts through keybinder: key grabs on the X11 root window. keybinder reports
// presses only, never releases.
class GlobalShortcuts {
public:
    GlobalShortcuts() = default;
    ~GlobalShortcuts();
    GlobalShortcuts(const GlobalShortcuts&) = delete;
    GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

    Status start(std::function<void(const Shortcut&)> pressed);
    Status bind(const Shortcut& shortcut);

private:
    struct Binding {
        GlobalShortcuts* owner;
        Shortcut shortcut;
        std::string accelerator;
    };

    std::function<void(const Shortcut&)> pressed_;
    std::vector<std::unique_ptr<Binding>> bindings_;
};

}  // namespace kelo::platform
