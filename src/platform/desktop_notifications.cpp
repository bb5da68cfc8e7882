/*
 * Talks to the desktop notification server over the session bus. connect subscribes to the
 * server's signals, watches its name, and probes each new owner for its capabilities; show sends
 * Notify and records the returned number; withdraw forgets a number and asks the server to close
 * it. The set of shown numbers is the shared state that filters the server's signals down to this
 * app's own notifications, and owner_ is a generation count that lets a stale capability probe be
 * discarded. An activation token is held from its signal until the next click signal, which always
 * consumes it.
 */
#include "platform/desktop_notifications.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/pending_activation.h"
#include "util/log.h"

namespace kelo::platform {

namespace {

// The well-known bus name and the interface name are the same string; kPath is the object both are
// served at.
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Notifications raised meanwhile wait for the answer, so not for long.
constexpr int kProbeTimeoutMs = 3000;
constexpr int kCallTimeoutMs = 10000;

// Drops the remote D-Bus error name so only the server's message remains, and frees the error, so
// the caller must not use it afterwards.
std::string take_message(GError* error) {
    g_dbus_error_strip_remote_error(error);
    std::string message = error->message;
    g_error_free(error);
    return message;
}

}  // namespace

// Cancelling first makes any capability probe still in flight finish as cancelled, and its
// callback then returns without reading this object.
DesktopNotifications::~DesktopNotifications() {
    if (cancellable_) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
    if (watch_) g_bus_unwatch_name(watch_);
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    if (bus_) g_object_unref(bus_);
}

void DesktopNotifications::connect(GDBusConnection* bus, std::string app_name, std::string desktop_entry,
                                   NotificationEvents events,
                                   std::function<void(std::optional<NotificationServer>)> changed) {
    // A second connect, or a null bus, reports no server at once and changes no state.
    if (bus_ || !bus) return changed(std::nullopt);
    bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
    cancellable_ = g_cancellable_new();
    app_name_ = std::move(app_name);
    desktop_entry_ = std::move(desktop_entry);
    events_ = std::move(events);
    changed_ = std::move(changed);
    // Only the owner of the server's name is heard, before the first notification can be shown.
    subscription_ = g_dbus_connection_signal_subscribe(bus_, kName, kName, nullptr, kPath, nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
    // A server may start late, restart, or be replaced by another: each owner is asked what it
    // can do. A server the bus starts on demand is started now.
    watch_ = g_bus_watch_name_on_connection(bus_, kName, G_BUS_NAME_WATCHER_FLAGS_AUTO_START, on_appeared,
                                            on_vanished, this, nullptr);
}

void DesktopNotifications::on_appeared(GDBusConnection*, const char*, const char* owner, gpointer self) {
    auto* notifications = static_cast<DesktopNotifications*>(self);
    struct Probe {
        DesktopNotifications* notifications;
        unsigned owner;
    };
    // Asked of this owner: a reply from it describes it, whoever owns the name by then.
    g_dbus_connection_call(
        notifications->bus_, owner, kPath, kName, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kProbeTimeoutMs, notifications->cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Probe> probe(static_cast<Probe*>(data));
            GError* error = nullptr;
            GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // The cancellable is cancelled only by the destructor, so the object may already be
            // gone and is not read.
            if (!answer && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                g_error_free(error);
                return;  // the client is gone
            }
            DesktopNotifications& self = *probe->notifications;
            // Example: the first owner's probe carries 1; if it vanishes owner_ becomes 2, and the
            // next appearance makes it 3, so a late reply tagged 1 is dropped here.
            if (probe->owner != self.owner_) {
                if (answer) g_variant_unref(answer);
                if (error) g_error_free(error);
                return;
            }
            NotificationServer server;
            // A failed probe still reports a server, with clicks and markup both off, so
            // notifications can still be shown.
            if (!answer) {
                log_line("The notification server reports no clicks: " + take_message(error));
                return self.changed_(server);
            }
            // The ^a&s form yields a null-terminated array of pointers into the variant's own
            // strings: only the array is freed on scope exit, and the strings stay valid until the
            // variant is released below.
            g_autofree const char** capabilities = nullptr;
            g_variant_get(answer, "(^a&s)", &capabilities);
            for (const char** capability = capabilities; capability && *capability; ++capability) {
                // A capability found anywhere in the array sets its flag; unknown names leave both
                // flags as they were.
                server.clicks = server.clicks || std::strcmp(*capability, "actions") == 0;
                server.body_markup = server.body_markup || std::strcmp(*capability, "body-markup") == 0;
            }
            g_variant_unref(answer);
            self.changed_(server);
        },
        new Probe{notifications, ++notifications->owner_});
}

void DesktopNotifications::on_vanished(GDBusConnection*, const char*, gpointer self) {
    auto* notifications = static_cast<DesktopNotifications*>(self);
    ++notifications->owner_;
    notifications->changed_(std::nullopt);
}

void DesktopNotifications::on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                     GVariant* parameters, gpointer self) {
    auto* notifications = static_cast<DesktopNotifications*>(self);
    const auto& events = notifications->events_;
    guint32 number = 0;
    // Parameters of an unexpected type are ignored rather than unpacked with the wrong format.
    if (std::strcmp(signal, "ActivationToken") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const char* token = nullptr;
        g_variant_get(parameters, "(u&s)", &number, &token);
        // Another app's notification's token would raise our window for a click on theirs.
        if (notifications->shown_.contains(number)) notifications->token_ = Token{number, token};
    } else if (std::strcmp(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const char* action = nullptr;
        g_variant_get(parameters, "(u&s)", &number, &action);
        // The token is taken by every click signal, even one that is then ignored, so it can never
        // carry over to a later click.
        const std::optional<Token> token = std::exchange(notifications->token_, std::nullopt);
        if (std::strcmp(action, "default") != 0 || !notifications->shown_.contains(number)) return;
        // The token is passed on only when it arrived for this same notification number; otherwise
        // the action begins without one.
        begin_user_action(token && token->number == number ? std::optional(token->token) : std::nullopt);
        if (events.clicked) events.clicked(number);
    } else if (std::strcmp(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &number, &reason);
        // Once forgotten, further signals for this number are ignored.
        notifications->shown_.erase(number);
        if (events.closed) events.closed(number);
    }
}

void DesktopNotifications::show(const DesktopNotification& notification,
                                std::function<void(Result<std::uint32_t>)> shown) {
    if (!bus_) return shown(Error{"no session bus"});
    // D-Bus strings must be valid UTF-8, so bad text fails here before any call is made.
    for (const std::string* text : {&notification.title, &notification.body})
        if (!g_utf8_validate(text->c_str(), -1, nullptr)) return shown(Error{"the text is not valid UTF-8"});
    g_autofree char* icon =
        notification.icon.empty() ? g_strdup("") : g_filename_to_uri(notification.icon.c_str(), nullptr, nullptr);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!desktop_entry_.empty())
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry_.c_str()));
    if (notification.clickable) {
        // Servers show "default" as a click on the notification itself, not as a button.
        g_variant_builder_add(&actions, "s", "default");
        // Actions go in key and label pairs, so this is the label for the default action.
        g_variant_builder_add(&actions, "s", "Open");
        g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    }
    // A replaces-id of 0 asks for a new notification, and an expiry of -1 leaves its lifetime to
    // the server.
    GVariant* arguments = g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, icon ? icon : "",
                                        notification.title.c_str(), notification.body.c_str(), &actions, &hints, -1);
    struct Pending {
        DesktopNotifications* notifications;
        std::function<void(Result<std::uint32_t>)> shown;
    };
    // The client lives as long as the app; the number is kept before anyone hears of it.
    g_dbus_connection_call(
        bus_, kName, kPath, kName, "Notify", arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GError* error = nullptr;
            GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (!answer) return pending->shown(Error{take_message(error)});
            guint32 number = 0;
            g_variant_get(answer, "(u)", &number);
            g_variant_unref(answer);
            // Until this runs, signals for the new number are ignored, since shown_ does not hold
            // it yet.
            pending->notifications->shown_.insert(number);
            pending->shown(number);
        },
        new Pending{this, std::move(shown)});
}

void DesktopNotifications::withdraw(std::uint32_t number) {
    // The number is forgotten even with no bus, so its later signals are ignored either way.
    shown_.erase(number);
    if (!bus_) return;
    // Already gone is an error from the server, and no matter.
    g_dbus_connection_call(bus_, kName, kPath, kName, "CloseNotification", g_variant_new("(u)", number), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
}

}  // namespace kelo::platform
