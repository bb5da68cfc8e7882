#include "platform/global_shortcuts.h"

#include <X11/Xlib.h>
#include <keybinder.h>
#undef Status  // Xlib's; this file means ours

#include <string_view>
#include <utility>

namespace kelo::platform {

GlobalShortcuts::~GlobalShortcuts() {
    for (const auto& binding : bindings_) keybinder_unbind_all(binding->accelerator.c_str());
    if (filtering_) gdk_window_remove_filter(gdk_get_default_root_window(), on_root_event, this);
}

Status GlobalShortcuts::start(ShortcutEvents events) {
    if (!keybinder_supported()) return Error{"global shortcuts need an X11 display"};
    keybinder_init();
    // Cooked matching reads Shift+K as the keysym "K" with Shift used up, so it never matches
    // "<Shift>k"; raw matching compares the key and the modifiers as pressed. Only after init,
    // which resets it.
    keybinder_set_use_cooked_accelerators(FALSE);
    events_ = std::move(events);
    // GDK asks the X server for detectable auto-repeat: a held key repeats its press alone, and
    // the one release comes when it goes up.
    gdk_window_add_filter(gdk_get_default_root_window(), on_root_event, this);
    filtering_ = true;
    return {};
}

GdkFilterReturn GlobalShortcuts::on_root_event(GdkXEvent* event, GdkEvent*, gpointer self) {
    auto* shortcuts = static_cast<GlobalShortcuts*>(self);
    const auto* x_event = static_cast<const XEvent*>(event);
    if (x_event->type == KeyRelease && shortcuts->held_) {
        const Binding* released = std::exchange(shortcuts->held_, nullptr);
        if (shortcuts->events_.released) shortcuts->events_.released(released->shortcut);
    }
    return GDK_FILTER_CONTINUE;
}

Status GlobalShortcuts::bind(const Shortcut& shortcut) {
    auto binding = std::make_unique<Binding>(Binding{this, shortcut, gtk_accelerator(shortcut)});
    const auto handler = +[](const char*, void* data) {
        const auto* bound = static_cast<Binding*>(data);
        bound->owner->held_ = bound;
        if (bound->owner->events_.pressed) bound->owner->events_.pressed(bound->shortcut);
    };
    if (!keybinder_bind(binding->accelerator.c_str(), handler, binding.get()))
        return Error{"the keys " + binding->accelerator + " are taken by another application or do not exist"};
    bindings_.push_back(std::move(binding));
    return {};
}

}  // namespace kelo::platform
