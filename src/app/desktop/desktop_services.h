#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/menu_model.h"
#include "app/desktop/shortcut.h"
#include "util/error.h"

namespace kelo {

// One notification for the desktop's notification server.
struct DesktopNotification {
    std::string title;
    std::string body;  // as the server reads it: markup escaped where it reads markup
    std::filesystem::path icon;  // an image file; empty for none
    // Offers the click (reported back) and makes no sound.
    bool clickable = false;
};

// What the desktop's notification server can do.
struct NotificationServer {
    bool clicks = false;       // it reports a click on a notification
    bool body_markup = false;  // it reads the body as markup
};

// What the global-shortcut facility reports of a bound shortcut: its key going down (again
// and again while it is held, as keyboards repeat) and coming up. Where the desktop binds keys for
// the app (the portal on Wayland), it also tells later how that went.
struct ShortcutEvents {
    std::function<void(const Shortcut&)> pressed;
    std::function<void(const Shortcut&)> released;
    // Bound to `keys` as the desktop names them; empty when it left picking them to the user.
    std::function<void(const Shortcut&, const std::string& keys)> bound;
    // Nothing bound, and why; `command` does the same from the desktop's own keyboard settings, or
    // says why no command can reach the app.
    std::function<void(const Shortcut&, const std::string& why, const Result<std::string>& command)> unbound;
};

// What the desktop's notification server reports, by its number for a notification.
struct NotificationEvents {
    std::function<void(std::uint32_t)> clicked;
    std::function<void(std::uint32_t)> closed;
};

// What the desktop offers besides windows: other applications, the launcher, the clipboard,
// notifications, global shortcuts and the application menu. Answers come on the main thread.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Opens an address in the desktop's default application for it.
    virtual Status open_external(const std::string& url) = 0;
    // Shows a file in the file manager; `done` gets the outcome later.
    virtual void reveal_file(const std::filesystem::path& file, std::function<void(Status)> done) = 0;
    // The launcher's badge for the app; absent clears it.
    virtual void set_badge(const std::optional<std::string>& text) = 0;
    virtual Status copy_to_clipboard(const std::string& text) = 0;
    // The desktop's preferred languages, most preferred first ("zh_TW", "en-US", ...).
    virtual std::vector<std::string> preferred_languages() const = 0;
    // `parent` is the window it belongs to; empty for none.
    virtual void show_about(const std::string& name, const std::string& parent) = 0;

    // The notification server: `changed` hears what it can do as soon as that is known, and
    // again whenever another server takes over; nothing when there is none. Events come later.
    virtual void connect_notifications(NotificationEvents events,
                                       std::function<void(std::optional<NotificationServer>)> changed) = 0;
    // `shown` gets the server's number for the notification, or why it was not shown.
    virtual void show_notification(const DesktopNotification& notification,
                                   std::function<void(Result<std::uint32_t>)> shown) = 0;
    virtual void withdraw_notification(std::uint32_t number) = 0;

    // The global-shortcut facility; `events` get what the desktop reports of each bound shortcut.
    virtual Status start_global_shortcuts(ShortcutEvents events) = 0;
    // `description` is what the desktop shows for it.
    virtual Status bind_global_shortcut(const Shortcut& shortcut, const std::string& description) = 0;

    // The application menu with its accelerators, for every window.
    virtual Status set_app_menu(const std::vector<Submenu>& menu, MenuEvents events) = 0;
};

}  // namespace kelo
