/*
 * Registers one parameterless action under kName on the application's action map and turns each
 * activation into one press followed by one release of the stored shortcut. command() builds the
 * shell line that reaches that action over the session bus. install may run again to swap events
 * and shortcut without adding a second action, and the destructor takes the action off the map
 * only when install has run.
 */
#include "platform/toggle_window_action.h"

#include <utility>

namespace kelo::platform {

ToggleWindowAction::~ToggleWindowAction() {
    if (!action_) return;
    g_action_map_remove_action(G_ACTION_MAP(application_), kName);
    g_object_unref(action_);
}

void ToggleWindowAction::install(GtkApplication* application, ShortcutEvents events, Shortcut shortcut) {
    events_ = std::move(events);
    shortcut_ = std::move(shortcut);
    // Events and shortcut are replaced on every call, but the action is made and added only the
    // first time.
    if (action_) return;
    application_ = application;
    action_ = g_simple_action_new(kName, nullptr);
    // `this` is the handler's data, so the object must outlive the action on the map, which the
    // destructor removes.
    g_signal_connect(action_, "activate", G_CALLBACK(on_activate), this);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action_));
}

void ToggleWindowAction::on_activate(GSimpleAction*, GVariant*, gpointer self) {
    const auto* action = static_cast<ToggleWindowAction*>(self);
    // Either callback may be empty; each one present runs, the press always before the release.
    if (action->events_.pressed) action->events_.pressed(action->shortcut_);
    if (action->events_.released) action->events_.released(action->shortcut_);
}

Result<std::string> ToggleWindowAction::command() const {
    GApplication* application = application_ ? G_APPLICATION(application_) : nullptr;
    const char* id = application ? g_application_get_application_id(application) : nullptr;
    // Only the instance that owns its identifier on the bus can be found by it; the identifier
    // is a valid one, so it needs no quoting.
    if (!id || !g_application_get_is_registered(application) ||
        (g_application_get_flags(application) & G_APPLICATION_NON_UNIQUE))
        return Error{"this instance does not hold its application id on the session bus (multi_instance)"};
    // With application id "x.y.Z" this gives "gapplication action x.y.Z toggle-window".
    return std::string("gapplication action ") + id + " " + kName;
}

}  // namespace kelo::platform
