#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace kelo::platform {

// A bar over a page that asks the user one question, with a refusing button and Allow.
class QuestionBar {
public:
    QuestionBar(const char* refuse, std::function<void(bool allow)> answer);
    QuestionBar(const QuestionBar&) = delete;
    QuestionBar& operator=(const QuestionBar&) = delete;

    // Packed by the window; it lives as long as the window's widgets.
    GtkWidget* widget() const { return bar_; }
    void ask(const std::string& question);
    void hide() { gtk_widget_hide(bar_); }

private:
    static void on_response(GtkInfoBar*, int response, gpointer self);

    std::function<void(bool)> answer_;
    GtkWidget* bar_;
    GtkWidget* text_;
};

}  // namespace kelo::platform
