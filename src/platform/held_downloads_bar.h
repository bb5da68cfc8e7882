#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>

namespace kelo::platform {

// The bar over a page that counts the downloads it started without a click, with Allow and Block.
class HeldDownloadsBar {
public:
    explicit HeldDownloadsBar(std::function<void(bool allow)> answer);
    HeldDownloadsBar(const HeldDownloadsBar&) = delete;
    HeldDownloadsBar& operator=(const HeldDownloadsBar&) = delete;

    // Packed by the window; it lives as long as the window's widgets.
    GtkWidget* widget() const { return bar_; }
    // Hidden at 0.
    void show(std::size_t count);

private:
    static void on_response(GtkInfoBar*, int response, gpointer self);

    std::function<void(bool)> answer_;
    GtkWidget* bar_;
    GtkWidget* text_;
};

}  // namespace kelo::platform
