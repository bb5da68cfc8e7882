/*
 * Turns a configured global shortcut into show-and-hide toggles. set_up parses the text, hands the
 * desktop callbacks that forward presses and releases to the new object and log binding outcomes,
 * then asks for the binding. on_pressed toggles visibility once per physical press, ignoring
 * repeats while the keys stay down and presses within the debounce of the last accepted one;
 * on_released arms it again. The held flag and last accepted time are shared under one mutex,
 * since the callbacks may come from the desktop's threads.
 */
#include "lib/activation_shortcut.h"

#include <utility>

#include "app/desktop/shortcut_names.h"
#include "util/log.h"

namespace kelo {

ActivationShortcut::ActivationShortcut(Visibility& visibility, Shortcut shortcut, Clock clock)
    : visibility_(visibility), shortcut_(std::move(shortcut)), clock_(std::move(clock)), last_event_(clock_()) {}

namespace {

void print_bound(const Shortcut& shortcut, const std::string& keys) {
    const std::string label = shortcut_label(shortcut);
    // Empty keys mean the desktop accepted the shortcut but the user still has to assign keys to
    // it.
    if (keys.empty())
        log_line("The desktop took the global shortcut " + label + " without keys yet; set " + label +
                 " for it in the desktop's keyboard settings.");
    else
        log_line("The desktop bound the global shortcut " + label + " (" + keys + ").");
}

void print_unbound(const std::string& product_name, const Shortcut& shortcut, const std::string& why,
                   const Result<std::string>& command) {
    const std::string label = shortcut_label(shortcut);
    // When no command line for the user to bind can be formed, the message says the shortcut does
    // nothing.
    if (!command.ok()) {
        log_line("The desktop binds no global shortcut here (" + why + "), and " + command.error().message + "; " +
                 label + " does nothing.");
        return;
    }
    log_line("The desktop binds no global shortcut here (" + why + "). To show and hide " + product_name + " with " +
             label + ", bind " + label + " in the desktop's keyboard settings to the command: " + command.value());
}

}  // namespace

std::unique_ptr<ActivationShortcut> ActivationShortcut::set_up(DesktopServices& services, Visibility& visibility,
                                                               const std::string& text,
                                                               const std::string& product_name, Clock clock) {
    auto parsed = parse_shortcut(text);
    if (!parsed.ok()) {
        log_line("Invalid activation shortcut '" + text + "': " + parsed.error().message);
        return nullptr;
    }
    // The callbacks below hold a raw pointer to this object, so the returned object must live as
    // long as the desktop may call them.
    auto shortcut = std::make_unique<ActivationShortcut>(visibility, parsed.value(), std::move(clock));
    ShortcutEvents events{.pressed = [target = shortcut.get()](const Shortcut& fired) { target->on_pressed(fired); },
                          .released = [target = shortcut.get()](const Shortcut& fired) { target->on_released(fired); },
                          .bound = print_bound,
                          .unbound = [product_name](const Shortcut& fired, const std::string& why,
                                                    const Result<std::string>& command) {
                              print_unbound(product_name, fired, why, command);
                          }};
    // On failure the object is destroyed on return and no shortcut exists.
    auto started = services.start_global_shortcuts(std::move(events));
    if (!started.ok()) {
        log_line("Failed to register global shortcut plugin '" + text + "': " + started.error().message +
                 "; continuing without it.");
        return nullptr;
    }
    // A failed binding is only logged; the object is still returned and keeps handling events.
    if (auto bound = services.bind_global_shortcut(shortcut->shortcut_, "Show or hide " + product_name); !bound.ok())
        log_line("Failed to bind global shortcut '" + text + "': " + bound.error().message);
    return shortcut;
}

void ActivationShortcut::on_pressed(const Shortcut& fired) {
    // Events for any other shortcut are ignored.
    if (fired != shortcut_) return;
    {
        const std::lock_guard lock(mutex_);
        // Still down since the last press: the keyboard repeating it.
        if (std::exchange(held_, true)) return;
        const auto now = clock_();
        // Example: accepted at 0 ms, released, pressed again at 200 ms: ignored, and held stays
        // set until the next release.
        if (now - last_event_ < kDebounce) return;
        last_event_ = now;
    }
    // Visibility is changed outside the lock, so the mutex guards only the press bookkeeping.
    visibility_.mark_user_decided();
    visibility_.toggle();
}

void ActivationShortcut::on_released(const Shortcut& fired) {
    if (fired != shortcut_) return;
    const std::lock_guard lock(mutex_);
    // Releasing arms the next press; without it every later press would look like a repeat.
    held_ = false;
}

}  // namespace kelo
