/*
 * Declares the GTK and session-bus implementation of the app's DesktopServices interface. It
 * borrows the GtkApplication, the host options and the window table. It owns the notification
 * client, both shortcut back ends, the toggle action and the menu bar.
 */
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "app/desktop/desktop_services.h"
#include "app/desktop/host.h"
#include "platform/app_menu_bar.h"
#include "platform/desktop_notifications.h"
#include "platform/global_shortcuts.h"
#include "platform/portal_shortcuts.h"
#include "platform/toggle_window_action.h"
#include "platform/window_table.h"

namespace kelo::platform {

// The desktop's services on the session bus and in GTK: the default applications, the file
// manager, the launcher entry, the clipboard, notifications, key grabs and the menu bar.
class GtkDesktopServices final : public DesktopServices {
public:
    // The options and the window table are held by reference, so both must outlive this object.
    GtkDesktopServices(GtkApplication* application, const HostOptions& options, WindowTable& windows)
        : application_(application), options_(options), windows_(windows) {}

    Status open_external(const std::string& url) override;
    void reveal_file(const std::filesystem::path& file, std::function<void(Status)> done) override;
    void set_badge(const std::optional<std::string>& text) override;
    Status copy_to_clipboard(const std::string& text) override;
    std::vector<std::string> preferred_languages() const override;
    void show_about(const std::string& name, const std::string& parent) override;
    void connect_notifications(NotificationEvents events,
                               std::function<void(std::optional<NotificationServer>)> changed) override;
    void show_notification(const DesktopNotification& notification,
                           std::function<void(Result<std::uint32_t>)> shown) override;
    void withdraw_notification(std::uint32_t number) override;
    Status start_global_shortcuts(ShortcutEvents events) override;
    Status bind_global_shortcut(const Shortcut& shortcut, const std::string& description) override;
    Status set_app_menu(const std::vector<Submenu>& menu, MenuEvents events) override;

private:
    GDBusConnection* bus() const;

    // Not owned; the bus connection is read from it on each use.
    GtkApplication* application_;
    const HostOptions& options_;
    WindowTable& windows_;
    DesktopNotifications notifications_;
    GlobalShortcuts global_shortcuts_;
    // Where the display is not X11.
    std::unique_ptr<PortalShortcuts> portal_shortcuts_;
    // Stored by start_global_shortcuts so that bind_global_shortcut can install the toggle action
    // with them.
    ShortcutEvents shortcut_events_;
    ToggleWindowAction toggle_window_;
    // Each set_app_menu call replaces it as a whole.
    std::unique_ptr<AppMenuBar> menu_bar_;
};

}  // namespace kelo::platform
