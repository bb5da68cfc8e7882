#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>

#include "platform/question_bar.h"

namespace kelo::platform {

// The bar over a page that counts the downloads it started without a click, with Allow and Block.
class HeldDownloadsBar {
public:
    // The app hides the bar once the downloads it counted are settled.
    explicit HeldDownloadsBar(std::function<void(bool allow)> answer) : bar_("Block", std::move(answer)) {}

    // Packed by the window; it lives as long as the window's widgets.
    GtkWidget* widget() const { return bar_.widget(); }
    // Hidden at 0.
    void show(std::size_t count);

private:
    QuestionBar bar_;
};

}  // namespace kelo::platform
