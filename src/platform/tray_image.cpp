#include "platform/tray_image.h"

#include <gtk/gtk.h>

namespace kelo::platform {

namespace {

// The sizes hosts pick from, so none has to scale a large image down.
constexpr int kTraySizes[] = {22, 32, 64};

std::optional<TrayImage::Pixels> pixels_of(GdkPixbuf* pixbuf) {
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return std::nullopt;
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guint8* data = gdk_pixbuf_read_pixels(pixbuf);
    TrayImage::Pixels pixels{.width = width, .height = height};
    pixels.argb.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const guint8* p = data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * channels;
            pixels.argb.insert(pixels.argb.end(), {alpha ? p[3] : guint8{255}, p[0], p[1], p[2]});
        }
    return pixels;
}

// Adds `pixbuf` (taking it) at each tray size; false when it has no usable pixels.
bool add_scaled(TrayImage& image, GdkPixbuf* pixbuf) {
    if (!pixbuf) return false;
    bool added = false;
    for (const int size : kTraySizes) {
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_BILINEAR);
        if (!scaled) continue;
        if (auto pixels = pixels_of(scaled)) image.sizes.push_back(std::move(*pixels)), added = true;
        g_object_unref(scaled);
    }
    g_object_unref(pixbuf);
    return added;
}

}  // namespace

std::optional<TrayImage> tray_image_from_file(const std::string& path) {
    TrayImage image;
    for (const int size : kTraySizes) {
        GError* error = nullptr;
        // Drawn at each size rather than scaled, so vector images stay sharp.
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(path.c_str(), size, size, &error);
        if (!pixbuf) {
            g_error_free(error);
            return std::nullopt;
        }
        auto pixels = pixels_of(pixbuf);
        g_object_unref(pixbuf);
        if (!pixels) return std::nullopt;
        image.sizes.push_back(std::move(*pixels));
    }
    return image;
}

std::optional<TrayImage> default_window_tray_image() {
    TrayImage image;
    if (GList* icons = gtk_window_get_default_icon_list()) {
        // The largest is the best to scale down from.
        GdkPixbuf* best = nullptr;
        for (GList* icon = icons; icon; icon = icon->next)
            if (!best || gdk_pixbuf_get_width(GDK_PIXBUF(icon->data)) > gdk_pixbuf_get_width(best))
                best = GDK_PIXBUF(icon->data);
        const bool added = add_scaled(image, GDK_PIXBUF(g_object_ref(best)));
        g_list_free(icons);
        if (added) return image;
    }
    const char* name = gtk_window_get_default_icon_name();
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!name || !theme || !gtk_icon_theme_has_icon(theme, name)) return std::nullopt;
    image.icon_name = name;
    // Pixels as well, for hosts whose theme does not hold our icon.
    add_scaled(image, gtk_icon_theme_load_icon(theme, name, 64, GTK_ICON_LOOKUP_FORCE_SIZE, nullptr));
    return image;
}

}  // namespace kelo::platform
