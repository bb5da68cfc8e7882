#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/desktop/desktop_services.h"

namespace kelo::platform {

// A client of the desktop's notification server (org.freedesktop.Notifications) on the
// session bus. A click is the "default" action; closing withdraws. The activation token a server sends
// just before a click presents the window that click brings up.
class DesktopNotifications {
public:
    DesktopNotifications() = default;
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // `app_name` is shown by the server; `desktop_entry` ties notifications to the launcher entry.
    // `changed` hears what the server can do, and again whenever the server's name changes owner.
    void connect(GDBusConnection* bus, std::string app_name, std::string desktop_entry, NotificationEvents events,
                 std::function<void(std::optional<NotificationServer>)> changed);
    void show(const DesktopNotification& notification, std::function<void(Result<std::uint32_t>)> shown);
    void withdraw(std::uint32_t number);

private:
    static void on_signal(GDBusConnection*, const char* sender, const char* path, const char* interface,
                          const char* signal, GVariant* parameters, gpointer self);
    static void on_appeared(GDBusConnection*, const char* name, const char* owner, gpointer self);
    static void on_vanished(GDBusConnection*, const char* name, gpointer self);

    GDBusConnection* bus_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    std::string app_name_;
    std::string desktop_entry_;
    NotificationEvents events_;
    std::function<void(std::optional<NotificationServer>)> changed_;
    guint subscription_ = 0;
    guint watch_ = 0;
    // Counts the owners seen, so that an answer from an owner that has gone since is ignored.
    unsigned owner_ = 0;
    // Ours until closed: only a click on one of them comes with a token we take.
    std::set<std::uint32_t> shown_;
    struct Token {
        std::uint32_t number;
        std::string token;
    };
    std::optional<Token> token_;  // for the click that follows it
};

}  // namespace kelo::platform
