#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop_services.h"
#include "app/desktop/shortcut.h"
#include "platform/accelerators.h"

namespace kelo::platform {

// Global shortcuts through keybinder: key grabs on the X11 root window. keybinder reports
// presses only; the releases are read here, from the same root window.
class GlobalShortcuts {
public:
    GlobalShortcuts() = default;
    ~GlobalShortcuts();
    GlobalShortcuts(const GlobalShortcuts&) = delete;
    GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

    Status start(ShortcutEvents events);
    Status bind(const Shortcut& shortcut);

private:
    struct Binding {
        GlobalShortcuts* owner;
        Shortcut shortcut;
        std::string accelerator;
    };

    static GdkFilterReturn on_root_event(GdkXEvent* event, GdkEvent*, gpointer self);

    ShortcutEvents events_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    // The shortcut whose keys are down: while a grab is active every key event comes to the
    // root window, so the next release there ends it.
    const Binding* held_ = nullptr;
    bool filtering_ = false;
};

}  // namespace kelo::platform
