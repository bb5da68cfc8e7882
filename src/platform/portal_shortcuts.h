#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/desktop/desktop_services.h"
#include "app/desktop/shortcut.h"
#include "util/error.h"

namespace kelo::platform {

// A global shortcut through the desktop portal's GlobalShortcuts, for displays where no application
// may grab keys (Wayland): the desktop binds the keys, asking the user as it sees fit, and reports
// them going down and up. Every step waits on the bus without holding up the main loop, and the
// first one only once the loop is idle, so start-up never waits on the portal.
class PortalShortcuts {
public:
    // The command that does the same as the shortcut, for when the desktop binds nothing.
    using Fallback = std::function<Result<std::string>()>;

    PortalShortcuts();
    ~PortalShortcuts();
    PortalShortcuts(const PortalShortcuts&) = delete;
    PortalShortcuts& operator=(const PortalShortcuts&) = delete;

    // `events.bound` or `events.unbound` hears once how it went: unbound with no portal, a portal
    // without the interface, or a refusal.
    Status start(GDBusConnection* bus, ShortcutEvents events, Fallback fallback);
    // One shortcut: the one that shows and hides the app.
    Status bind(const Shortcut& shortcut, const std::string& description);

private:
    struct Request;
    using Answer = std::function<void(guint32 response, GVariant* results)>;

    void probe();
    void create_session();
    void bind_shortcut();
    void on_bound(GVariant* results);
    // The handle_token of the next request.
    std::string next_token();
    // Calls `method` of the portal's interface, whose options carry `token`, and gives `answer` the
    // Response of the request it makes.
    void request(const char* method, const std::string& token, GVariant* parameters, Answer answer);
    void on_shortcut_signal(const char* signal, GVariant* parameters);
    void give_up(const std::string& why);

    GDBusConnection* bus_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    guint idle_ = 0;
    guint shortcut_signals_ = 0;
    ShortcutEvents events_;
    std::string description_;
    Fallback fallback_;
    std::optional<Shortcut> shortcut_;
    std::string session_;
    unsigned requests_made_ = 0;
    std::unique_ptr<Request> pending_;
    bool gave_up_ = false;
};

}  // namespace kelo::platform
