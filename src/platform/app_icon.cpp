/*
 * Sets the default icon list for all GTK windows from PNG bytes, with the decoding deferred to an
 * idle callback. use_app_icon_soon stores a view of the bytes and schedules at most one idle call.
 * app_icon_now, run by that callback or called directly, takes the pending bytes, cancels any
 * scheduled call and decodes, so each request is decoded once whichever path triggers it. Only a
 * view is kept, so the bytes must outlive the pending call.
 */
#include "platform/app_icon.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "util/log.h"

namespace kelo::platform {

namespace {

// Beside the image's own size, for desktops that do not scale well.
constexpr int kSmaller[] = {64, 48, 32, 16};

// The image not yet decoded, and the idle call that will.
std::string_view pending;
// Zero means no idle call is scheduled.
guint pending_call = 0;

GdkPixbuf* decode(std::string_view image, GError** error) {
    // The loader is fixed to PNG, so bytes in any other format fail to decode.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", error);
    if (!loader) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data()), image.size(), error) &&
        gdk_pixbuf_loader_close(loader, error)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns its pixbuf and is released below, so the caller gets its own reference.
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        // Closing after a failure lets the loader be released; this close's error is not wanted.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

void use(std::string_view image) {
    GError* error = nullptr;
    GdkPixbuf* own = decode(image, &error);
    if (!own) {
        log_line(std::string("The app's icon could not be read: ") + (error ? error->message : "no image"));
        g_clear_error(&error);
        return;
    }
    GList* icons = g_list_append(nullptr, own);
    const int width = gdk_pixbuf_get_width(own), height = gdk_pixbuf_get_height(own);
    const int longest = std::max(width, height);
    for (const int size : kSmaller) {
        // Only sizes below the image's longest side are added, so a 48×48 image gains 32 and 16.
        if (size >= longest) continue;
        // Scaling keeps the aspect ratio: 256×128 at size 64 gives 64×32, and max(1, …) stops a
        // very thin image from collapsing to zero.
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(own, std::max(1, width * size / longest),
                                                    std::max(1, height * size / longest), GDK_INTERP_BILINEAR);
        if (scaled) icons = g_list_append(icons, scaled);
    }
    gtk_window_set_default_icon_list(icons);
    // Frees the list and drops this function's references to the decoded and scaled images.
    g_list_free_full(icons, g_object_unref);
}

}  // namespace

void use_app_icon_soon(std::string_view image) {
    if (image.empty()) return;
    pending = image;
    if (!pending_call) pending_call = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer) {
        // Clearing the id first stops app_icon_now from removing the idle source that is running
        // it right now.
        pending_call = 0;
        app_icon_now();
        return G_SOURCE_REMOVE;
    }, nullptr, nullptr);
}

void app_icon_now() {
    if (pending.empty()) return;
    const std::string_view image = pending;
    pending = {};
    // A direct call cancels the scheduled idle call, so the image is not decoded twice.
    if (pending_call) g_source_remove(pending_call);
    pending_call = 0;
    use(image);
}

}  // namespace kelo::platform
