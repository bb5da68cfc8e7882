#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/desktop/desktop_services.h"
#include "app/desktop/shortcut.h"
#include "util/error.h"

namespace kelo::platform {

// The application's "toggle-window" action, which GApplication offers on the session bus: a command
// for the desktop's own keyboard settings where no portal binds global shortcuts. Each activation
// is one press and release of the shortcut.
class ToggleWindowAction {
public:
    static constexpr const char* kName = "toggle-window";

    ToggleWindowAction() = default;
    ~ToggleWindowAction();
    ToggleWindowAction(const ToggleWindowAction&) = delete;
    ToggleWindowAction& operator=(const ToggleWindowAction&) = delete;

    void install(GtkApplication* application, ShortcutEvents events, Shortcut shortcut);
    const Shortcut& shortcut() const { return shortcut_; }
    // The shell command that reaches this instance's action, or why none can.
    Result<std::string> command() const;

private:
    static void on_activate(GSimpleAction*, GVariant*, gpointer self);

    GtkApplication* application_ = nullptr;
    GSimpleAction* action_ = nullptr;
    ShortcutEvents events_;
    Shortcut shortcut_;
};

}  // namespace kelo::platform
