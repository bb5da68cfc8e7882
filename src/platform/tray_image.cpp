/*
 * Turns icons into TrayImage pixel sets at the tray sizes and draws a count badge over them.
 * Pixbufs from a file, from GTK's default icon list or from the icon theme go through pixels_of
 * into row-major bytes of alpha, red, green and blue, not premultiplied. tray_image_with_count
 * draws each badge on a separate cairo surface of the same size and blends it onto those bytes
 * with lay_over. Each Pixels entry holds width*height*4 bytes, which lay_over relies on when it
 * indexes.
 */
#include "platform/tray_image.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/app_icon.h"

namespace kelo::platform {

namespace {

// The sizes hosts pick from, so none has to scale a large image down.
constexpr int kTraySizes[] = {22, 32, 64};

// Only 8-bit RGB pixbufs are accepted; any other layout gives nothing. Rows are stepped by the
// rowstride, because rows may be padded past width*channels.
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
            // Pixbuf order is red, green, blue, then alpha if present; without alpha the pixel is
            // written fully opaque. A 22x22 image gives 1936 bytes.
            pixels.argb.insert(pixels.argb.end(), {alpha ? p[3] : guint8{255}, p[0], p[1], p[2]});
        }
    return pixels;
}

// Adds `pixbuf` (taking it) at each tray size; false when it has no usable pixels.
bool add_scaled(TrayImage& image, GdkPixbuf* pixbuf) {
    // Past the null check the pixbuf is released on every path, whether or not any size was added.
    if (!pixbuf) return false;
    bool added = false;
    for (const int size : kTraySizes) {
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_BILINEAR);
        // A failed scale or unusable pixels skips that size only, so the image may gain fewer than
        // three sizes.
        if (!scaled) continue;
        if (auto pixels = pixels_of(scaled)) image.sizes.push_back(std::move(*pixels)), added = true;
        g_object_unref(scaled);
    }
    g_object_unref(pixbuf);
    return added;
}

// The badge, drawn alone, laid over the image's pixels: pixels it leaves clear stay exactly as
// they were (cairo's premultiplied words would round them).
void lay_over(TrayImage::Pixels& pixels, cairo_surface_t* badge) {
    // Flushing first makes cairo's pending drawing visible in the raw data read below.
    cairo_surface_flush(badge);
    const unsigned char* data = cairo_image_surface_get_data(badge);
    const int stride = cairo_image_surface_get_stride(badge);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            // Cairo's ARGB32 pixel is one native-endian word with alpha in the top byte and
            // premultiplied colour, so reading it as a word works on any byte order.
            const guint32 word = *reinterpret_cast<const guint32*>(data + y * stride + x * 4);
            const double alpha = (word >> 24) / 255.0;
            if (alpha == 0) continue;
            std::uint8_t* p = &pixels.argb[(static_cast<std::size_t>(y) * pixels.width + x) * 4];
            // Source-over blending: out = badge alpha + under alpha*(1-badge alpha). E.g. a
            // half-transparent red badge pixel over opaque white: under = 0.5, out = 1.0, red =
            // (0.5+0.5)/1 = 255, green = (0+0.5)/1 = 128. Since alpha > 0 here, out is never zero.
            const double under = p[0] / 255.0 * (1 - alpha), out = alpha + under;
            const auto channel = [&](int shift, std::uint8_t below) {
                const double premultiplied = (word >> shift & 0xff) / 255.0 + below / 255.0 * under;
                // The clamp keeps rounding from pushing a channel past 255.
                return static_cast<std::uint8_t>(std::lround(std::min(1.0, premultiplied / out) * 255));
            };
            p[1] = channel(16, p[1]), p[2] = channel(8, p[2]), p[3] = channel(0, p[3]);
            p[0] = static_cast<std::uint8_t>(std::lround(out * 255));
        }
}

// A red pill in the lower right corner with the count in white, as wide as the text needs
// and never wider than the icon.
void draw_count(cairo_t* cr, int width, int height, const std::string& count) {
    // The badge takes 60% of the icon's height, at least 8 px: 13 px at 22, 19 at 32, 38 at 64.
    const double badge_height = std::max(8.0, std::round(height * 0.6));
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_layout_set_text(layout, count.c_str(), -1);
    PangoRectangle ink{};
    const auto measure = [&](double font_size) {
        pango_font_description_set_absolute_size(font, font_size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_get_pixel_extents(layout, &ink, nullptr);
    };
    double font_size = badge_height * 0.75;
    measure(font_size);
    const double padding = badge_height * 0.2;
    // When text plus padding is wider than the icon, the font shrinks in proportion: at width 22
    // with badge 13, padding is 2.6; ink 20 px wide needs 25.2, so the font scales by 16.8/20 =
    // 0.84. max(1, …) guards empty text.
    if (ink.width + 2 * padding > width) measure(font_size *= (width - 2 * padding) / std::max(1, ink.width));
    // At least as wide as it is tall, so one digit gets a circle.
    const double badge_width = std::min<double>(width, std::max(badge_height, ink.width + 2 * padding));
    const double left = width - badge_width, top = height - badge_height, radius = badge_height / 2;
    cairo_new_sub_path(cr);
    // Right half circle from top to bottom, then left half from bottom to top; closing the path
    // joins them into a pill.
    cairo_arc(cr, left + badge_width - radius, top + radius, radius, -M_PI / 2, M_PI / 2);
    cairo_arc(cr, left + radius, top + radius, radius, M_PI / 2, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0xe0 / 255.0, 0x1b / 255.0, 0x24 / 255.0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Ink extents are offset from the layout's origin, so subtracting ink.x and ink.y centres the
    // drawn glyphs rather than the layout box.
    cairo_move_to(cr, left + (badge_width - ink.width) / 2 - ink.x, top + (badge_height - ink.height) / 2 - ink.y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

}  // namespace

// Only the pixel sizes are carried over; with no image, or one without pixels, fully transparent
// squares at the tray sizes take their place so the badge stands alone.
TrayImage tray_image_with_count(const std::optional<TrayImage>& image, const std::string& count) {
    std::vector<TrayImage::Pixels> sizes;
    if (image) sizes = image->sizes;
    if (sizes.empty())
        for (const int size : kTraySizes)
            sizes.push_back({.width = size, .height = size,
                             .argb = std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 0)});
    TrayImage counted;
    for (TrayImage::Pixels& pixels : sizes) {
        // A new ARGB32 surface starts fully transparent, so only the badge's pixels have alpha for
        // lay_over.
        cairo_surface_t* badge = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width, pixels.height);
        cairo_t* cr = cairo_create(badge);
        draw_count(cr, pixels.width, pixels.height, count);
        cairo_destroy(cr);
        lay_over(pixels, badge);
        cairo_surface_destroy(badge);
        counted.sizes.push_back(std::move(pixels));
    }
    return counted;
}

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
    app_icon_now();
    TrayImage image;
    // GTK returns a fresh list without taking references to its pixbufs, so only the list is
    // freed.
    if (GList* icons = gtk_window_get_default_icon_list()) {
        // The largest is the best to scale down from.
        GdkPixbuf* best = nullptr;
        for (GList* icon = icons; icon; icon = icon->next)
            if (!best || gdk_pixbuf_get_width(GDK_PIXBUF(icon->data)) > gdk_pixbuf_get_width(best))
                best = GDK_PIXBUF(icon->data);
        // add_scaled drops a reference to what it is given, so one is added first to leave GTK's
        // own icon alive.
        const bool added = add_scaled(image, GDK_PIXBUF(g_object_ref(best)));
        g_list_free(icons);
        // When no size could be made from the list, the themed name is tried instead.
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
