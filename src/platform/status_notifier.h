#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

#include "app/desktop/status_area.h"

namespace kelo::platform {

// A tray icon as a StatusNotifierItem with a com.canonical.dbusmenu menu, exported on the
// session bus by us, so that the host's left click reaches us as Activate.
class StatusNotifierItem {
public:
    StatusNotifierItem(GDBusConnection* bus, std::string app_id, TrayPlan plan, TrayEvents events);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Exports the item and its menu. The item is then shown by whichever tray host's
    // watcher is on the bus, now or later; having none is not an error.
    Status start();
    const std::string& id() const { return plan_.id; }
    // The count drawn on the icon; nothing shows the plain icon again. Hosts are told.
    void show_count(const std::optional<std::string>& count);

    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";

private:
    static void on_item_call(GDBusConnection*, const char* sender, const char* path, const char* interface,
                             const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
    static GVariant* on_item_property(GDBusConnection*, const char* sender, const char* path, const char* interface,
                                      const char* property, GError** error, gpointer self);
    static void on_menu_call(GDBusConnection*, const char* sender, const char* path, const char* interface,
                             const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
    static GVariant* on_menu_property(GDBusConnection*, const char* sender, const char* path, const char* interface,
                                      const char* property, GError** error, gpointer self);

    GVariant* layout(int id, int depth, const char* const* names) const;
    GVariant* item_properties(int id, const char* const* names) const;
    bool has_item(int id) const { return id >= 0 && id <= static_cast<int>(plan_.menu.size()); }
    // Hosts also report hovers, openings and closings; only clicks go on.
    void menu_event(int id, const char* event);
    void register_with_watcher();
    const std::optional<TrayImage>& shown_image() const { return count_ ? counted_image_ : plan_.image; }

    GDBusConnection* bus_;
    std::string app_id_;
    TrayPlan plan_;
    std::optional<std::string> count_;
    std::optional<TrayImage> counted_image_;  // the plan's image with the count on it
    TrayEvents events_;
    GCancellable* cancellable_;
    guint item_registration_ = 0;
    guint menu_registration_ = 0;
    guint name_owner_ = 0;
    guint watcher_watch_ = 0;
    std::string service_;  // the name a watcher is told, once we know it
    bool watcher_present_ = false;
};

}  // namespace kelo::platform
