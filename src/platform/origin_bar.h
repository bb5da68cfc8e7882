#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "app/consent/page_origin.h"

namespace kelo::platform {

// The strip over a page of another site than the app's: its origin, and whether the connection is secure.
class OriginBar {
public:
    OriginBar();
    OriginBar(const OriginBar&) = delete;
    OriginBar& operator=(const OriginBar&) = delete;

    // Packed by the window; it lives as long as the window's widgets.
    GtkWidget* widget() const { return bar_; }
    // Hidden for none.
    void show(const std::optional<PageOrigin>& origin);

private:
    GtkWidget* bar_;
    GtkWidget* icon_;
    GtkWidget* text_;
};

}  // namespace kelo::platform
