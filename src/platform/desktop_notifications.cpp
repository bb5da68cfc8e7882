#include "platform/desktop_notifications.h"

#include <cstring>
#include <memory>

#include "util/log.h"

namespace kelo::platform {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// The server may be started on demand by the bus, which takes a moment; nothing waits for it.
constexpr int kProbeTimeoutMs = 3000;
constexpr int kCallTimeoutMs = 10000;

std::string take_message(GError* error) {
    g_dbus_error_strip_remote_error(error);
    std::string message = error->message;
    g_error_free(error);
    return message;
}

}  // namespace

DesktopNotifications::~DesktopNotifications() {
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    if (bus_) g_object_unref(bus_);
}

void DesktopNotifications::connect(GDBusConnection* bus, std::string app_name, std::string desktop_entry,
                                   NotificationEvents events, std::function<void(bool)> ready) {
    if (bus_ || !bus) return ready(false);
    bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
    app_name_ = std::move(app_name);
    desktop_entry_ = std::move(desktop_entry);
    events_ = std::move(events);
    // Only the owner of the server's name is heard, before the first notification can be shown.
    subscription_ = g_dbus_connection_signal_subscribe(bus_, kName, kName, nullptr, kPath, nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
    g_dbus_connection_call(
        bus_, kName, kPath, kName, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
        kProbeTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(bool)>> ready(static_cast<std::function<void(bool)>*>(data));
            GError* error = nullptr;
            GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (!answer) {
                log_line("No notification server that reports clicks: " + take_message(error));
                return (*ready)(false);
            }
            g_autofree const char** capabilities = nullptr;
            g_variant_get(answer, "(^a&s)", &capabilities);
            bool actions = false;
            for (const char** capability = capabilities; capability && *capability; ++capability)
                actions = actions || std::strcmp(*capability, "actions") == 0;
            g_variant_unref(answer);
            (*ready)(actions);
        },
        new std::function<void(bool)>(std::move(ready)));
}

void DesktopNotifications::on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                     GVariant* parameters, gpointer self) {
    const auto& events = static_cast<DesktopNotifications*>(self)->events_;
    guint32 number = 0;
    if (std::strcmp(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const char* action = nullptr;
        g_variant_get(parameters, "(u&s)", &number, &action);
        if (std::strcmp(action, "default") == 0 && events.clicked) events.clicked(number);
    } else if (std::strcmp(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &number, &reason);
        if (events.closed) events.closed(number);
    }
}

void DesktopNotifications::show(const DesktopNotification& notification,
                                std::function<void(Result<std::uint32_t>)> shown) {
    if (!bus_) return shown(Error{"no session bus"});
    for (const std::string* text : {&notification.title, &notification.body, &notification.icon})
        if (!g_utf8_validate(text->c_str(), -1, nullptr)) return shown(Error{"the text is not valid UTF-8"});
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!desktop_entry_.empty())
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry_.c_str()));
    if (notification.clickable) {
        // Servers show "default" as a click on the notification itself, not as a button.
        g_variant_builder_add(&actions, "s", "default");
        g_variant_builder_add(&actions, "s", "Open");
        g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    }
    GVariant* arguments = g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, notification.icon.c_str(),
                                        notification.title.c_str(), notification.body.c_str(), &actions, &hints, -1);
    g_dbus_connection_call(
        bus_, kName, kPath, kName, "Notify", arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            using Shown = std::function<void(Result<std::uint32_t>)>;
            std::unique_ptr<Shown> shown(static_cast<Shown*>(data));
            GError* error = nullptr;
            GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (!answer) return (*shown)(Error{take_message(error)});
            guint32 number = 0;
            g_variant_get(answer, "(u)", &number);
            g_variant_unref(answer);
            (*shown)(number);
        },
        new std::function<void(Result<std::uint32_t>)>(std::move(shown)));
}

void DesktopNotifications::withdraw(std::uint32_t number) {
    if (!bus_) return;
    // Already gone is an error from the server, and no matter.
    g_dbus_connection_call(bus_, kName, kPath, kName, "CloseNotification", g_variant_new("(u)", number), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
}

}  // namespace kelo::platform
