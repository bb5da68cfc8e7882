/*
 * Tells whether a touchpad or touchscreen is attached to the default seat, and reports changes by
 * running that check again each time the seat adds or removes a device.
 */
#include "platform/swipe_devices.h"

#include <gtk/gtk.h>

#include <utility>

namespace kelo::platform {

bool swipe_device_present() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (!seat) return false;
    // Physical pointing devices only; the list is freed afterwards, but the devices themselves are
    // not.
    GList* devices = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_ALL_POINTING);
    bool found = false;
    for (GList* item = devices; item && !found; item = item->next) {
        const GdkInputSource source = gdk_device_get_source(GDK_DEVICE(item->data));
        // The loop ends at the first touchpad or touchscreen found.
        found = source == GDK_SOURCE_TOUCHPAD || source == GDK_SOURCE_TOUCHSCREEN;
    }
    g_list_free(devices);
    return found;
}

void watch_swipe_devices(std::function<void(bool present)> changed) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    // Without a display or seat nothing is watched and changed is never called.
    if (!seat) return;
    // Lives as long as the seat, which lives as long as the app.
    auto* watcher = new std::function<void(bool)>(std::move(changed));
    // The unary plus turns the capture-free lambda into a plain function pointer that G_CALLBACK
    // can take.
    const auto report = +[](GdkSeat*, GdkDevice*, gpointer data) {
        (*static_cast<std::function<void(bool)>*>(data))(swipe_device_present());
    };
    // Each add or remove reports the whole state, which may be unchanged: plugging in a mouse
    // while a touchpad is present reports true again.
    g_signal_connect(seat, "device-added", G_CALLBACK(report), watcher);
    // Both handlers share one heap function; only this connection deletes it, so it is freed
    // exactly once, when the handler goes away with the seat.
    g_signal_connect_data(seat, "device-removed", G_CALLBACK(report), watcher,
                          [](gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); },
                          G_CONNECT_DEFAULT);
}

}  // namespace kelo::platform
