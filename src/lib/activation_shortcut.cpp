#include "lib/activation_shortcut.h"

#include "util/log.h"

namespace kelo {

ActivationShortcut::ActivationShortcut(Visibility& visibility, Shortcut shortcut, Clock clock)
    : visibility_(visibility), shortcut_(std::move(shortcut)), clock_(std::move(clock)), last_event_(clock_()) {}

std::unique_ptr<ActivationShortcut> ActivationShortcut::set_up(DesktopServices& services, Visibility& visibility,
                                                               const std::string& text, Clock clock) {
    auto parsed = parse_shortcut(text);
    if (!parsed.ok()) {
        log_line("Invalid activation shortcut '" + text + "': " + parsed.error().message);
        return nullptr;
    }
    auto shortcut = std::make_unique<ActivationShortcut>(visibility, parsed.value(), std::move(clock));
    auto started = services.start_global_shortcuts([target = shortcut.get()](const Shortcut& fired) {
        target->on_event(fired);
    });
    if (!started.ok()) {
        log_line("Failed to register global shortcut plugin '" + text + "': " + started.error().message +
                 "; continuing without it.");
        return nullptr;
    }
    if (auto bound = services.bind_global_shortcut(shortcut->shortcut_); !bound.ok())
        log_line("Failed to bind global shortcut '" + text + "': " + bound.error().message);
    return shortcut;
}

void ActivationShortcut::on_event(const Shortcut& fired) {
    {
        const std::lock_guard lock(mutex_);
        const auto now = clock_();
        if (now - last_event_ < kDebounce) return;
        last_event_ = now;
    }
    if (fired != shortcut_) return;
    visibility_.mark_user_decided();
    visibility_.toggle();
}

}  // namespace kelo
