#include "platform/title_bar.h"

namespace kelo::platform {

namespace {

// Both bars the app draws itself show all three buttons on every desktop. The page is laid out around them
// (a hidden bar's buttons float over its corner), so they must not change with the desktop's layout, which
// GTK follows on Wayland and which is often the close button alone; and a window that cannot be minimized
// or maximized from its bar loses what X11 always gives it.
constexpr const char* kButtons = ":minimize,maximize,close";

}  // namespace

int build_title_bar(GtkWindow* window, TitleBarStyle style, GtkWidget* content) {
    int bar_height = 0;
    if (style == TitleBarStyle::Standard) {
        gtk_container_add(GTK_CONTAINER(window), content);
    } else if (style == TitleBarStyle::Transparent) {
        // Our own bar, without the title text, so the page's colour can fill it.
        GtkWidget* bar = gtk_header_bar_new();
        gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
        gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(bar), kButtons);
        gtk_header_bar_set_custom_title(GTK_HEADER_BAR(bar), gtk_label_new(nullptr));
        gtk_style_context_add_class(gtk_widget_get_style_context(bar), "kelo-title-bar");
        gtk_window_set_titlebar(window, bar);
        gtk_widget_get_preferred_height(bar, nullptr, &bar_height);
        gtk_container_add(GTK_CONTAINER(window), content);
    } else {
        // No bar: the page reaches the top edge and the window buttons float over its corner.
        GtkWidget* none = gtk_event_box_new();
        gtk_widget_set_size_request(none, -1, 0);
        gtk_window_set_titlebar(window, none);
        GtkWidget* overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(overlay), content);
        GtkWidget* buttons = gtk_header_bar_new();
        gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(buttons), TRUE);
        gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(buttons), kButtons);
        gtk_widget_set_halign(buttons, GTK_ALIGN_END);
        gtk_widget_set_valign(buttons, GTK_ALIGN_START);
        gtk_style_context_add_class(gtk_widget_get_style_context(buttons), "kelo-floating-buttons");
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), buttons);
        gtk_container_add(GTK_CONTAINER(window), overlay);
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            css, ".kelo-floating-buttons { background: transparent; border: none; box-shadow: none; }", -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(buttons), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
    }
    return bar_height;
}

}  // namespace kelo::platform
