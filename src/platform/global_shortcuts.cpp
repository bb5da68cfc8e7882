#include "platform/global_shortcuts.h"

#include <keybinder.h>

#include <string_view>
#include <utility>

namespace kelo::platform {

GlobalShortcuts::~GlobalShortcuts() {
    for (const auto& binding : bindings_) keybinder_unbind_all(binding->accelerator.c_str());
}

Status GlobalShortcuts::start(std::function<void(const Shortcut&)> pressed) {
    if (!keybinder_supported()) return Error{"global shortcuts need an X11 display"};
    keybinder_init();
    // Cooked matching reads Shift+K as the keysym "K" with Shift used up, so it never matches
    // "<Shift>k"; raw matching compares the key and the modifiers as pressed. Only after init,
    // which resets it.
    keybinder_set_use_cooked_accelerators(FALSE);
    pressed_ = std::move(pressed);
    return {};
}

Status GlobalShortcuts::bind(const Shortcut& shortcut) {
    auto binding = std::make_unique<Binding>(Binding{this, shortcut, gtk_accelerator(shortcut)});
    const auto handler = +[](const char*, void* data) {
        const auto* bound = static_cast<Binding*>(data);
        if (bound->owner->pressed_) bound->owner->pressed_(bound->shortcut);
    };
    if (!keybinder_bind(binding->accelerator.c_str(), handler, binding.get()))
        return Error{"the keys " + binding->accelerator + " are taken by another application or do not exist"};
    bindings_.push_back(std::move(binding));
    return {};
}

}  // namespace kelo::platform
