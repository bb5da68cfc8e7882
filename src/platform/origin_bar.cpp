/*
 * Builds a horizontal strip holding a security icon and a selectable, middle-ellipsized label,
 * hidden at first. show fills it from a page origin, or hides it when no origin is given.
 */
#include "platform/origin_bar.h"

#include <string>

namespace kelo::platform {

OriginBar::OriginBar()
    : bar_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6)), icon_(gtk_image_new()), text_(gtk_label_new(nullptr)) {
    gtk_widget_set_margin_start(bar_, 8);
    gtk_widget_set_margin_end(bar_, 8);
    gtk_widget_set_margin_top(bar_, 3);
    gtk_widget_set_margin_bottom(bar_, 3);
    gtk_label_set_ellipsize(GTK_LABEL(text_), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(text_), 0);
    gtk_label_set_selectable(GTK_LABEL(text_), TRUE);
    gtk_box_pack_start(GTK_BOX(bar_), icon_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar_), text_, TRUE, TRUE, 0);
    // Children are shown here so that show later only has to reveal the bar itself.
    gtk_widget_show_all(bar_);
    // Out of the window's show-all: it appears only over a page of another site.
    gtk_widget_set_no_show_all(bar_, TRUE);
    gtk_widget_hide(bar_);
}

void OriginBar::show(const std::optional<PageOrigin>& origin) {
    // An absent origin only hides the bar; the icon and the text keep their last values until the
    // next origin comes.
    if (!origin) return gtk_widget_hide(bar_);
    gtk_image_set_from_icon_name(GTK_IMAGE(icon_), origin->secure ? "channel-secure-symbolic" : "channel-insecure-symbolic",
                                 GTK_ICON_SIZE_MENU);
    // Set as plain text: the address is the page's, never markup.
    const std::string text = origin->secure ? origin->origin : "Not secure \u2014 " + origin->origin;
    gtk_label_set_text(GTK_LABEL(text_), text.c_str());
    // The tooltip sits on the whole bar, so hovering either the icon or the text gives it.
    gtk_widget_set_tooltip_text(bar_, origin->secure ? "Secure connection" : "The connection is not secure");
    gtk_widget_show(bar_);
}

}  // namespace kelo::platform
