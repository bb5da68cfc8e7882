/*
 * Puts the desktop core's tray icon on the panel through at most one StatusNotifierItem. The last
 * count is kept in count_, so a tray created later starts with the right badge.
 */
#include "platform/status_area.h"

#include "platform/tray_image.h"

namespace kelo::platform {

std::optional<TrayImage> GtkStatusArea::load_tray_image(const std::string& path) { return tray_image_from_file(path); }

std::optional<TrayImage> GtkStatusArea::default_window_icon() const { return default_window_tray_image(); }

Status GtkStatusArea::create_tray(const TrayPlan& plan, TrayEvents events) {
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_));
    GError* error = nullptr;
    // The application's own bus connection is used when it has one; otherwise the session bus is
    // opened here, and g_autoptr drops that reference on return, after the item has taken its own
    // in its constructor.
    g_autoptr(GDBusConnection) own_bus = bus ? nullptr : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus && !own_bus) {
        Error failure{std::string("no session bus for the tray icon: ") + (error ? error->message : "unknown error")};
        g_clear_error(&error);
        return failure;
    }
    auto item = std::make_unique<StatusNotifierItem>(bus ? bus : own_bus, application_id_, plan, std::move(events));
    // On a failed start the new item is dropped and any tray already shown stays in place.
    if (auto started = item->start(); !started.ok()) return started;
    item->show_count(count_);
    tray_ = std::move(item);
    return {};
}

void GtkStatusArea::remove_tray(const std::string& id) {
    // An id that does not match the current tray leaves it alone.
    if (tray_ && tray_->id() == id) tray_.reset();
}

void GtkStatusArea::show_tray_count(const std::optional<std::string>& count) {
    count_ = count;
    if (tray_) tray_->show_count(count);
}

}  // namespace kelo::platform
