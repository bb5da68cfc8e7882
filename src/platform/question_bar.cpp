#include "platform/question_bar.h"

namespace kelo::platform {

QuestionBar::QuestionBar(const char* refuse, std::function<void(bool)> answer)
    : answer_(std::move(answer)), bar_(gtk_info_bar_new()), text_(gtk_label_new(nullptr)) {
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_QUESTION);
    gtk_label_set_xalign(GTK_LABEL(text_), 0);
    gtk_label_set_line_wrap(GTK_LABEL(text_), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), text_);
    gtk_info_bar_add_button(GTK_INFO_BAR(bar_), refuse, GTK_RESPONSE_REJECT);
    gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "Allow", GTK_RESPONSE_ACCEPT);
    gtk_widget_show_all(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_)));
    // Out of the window's show-all: it appears only when there is something to ask.
    gtk_widget_set_no_show_all(bar_, TRUE);
    g_signal_connect(bar_, "response", G_CALLBACK(on_response), this);
}

void QuestionBar::ask(const std::string& question) {
    // A label shows plain text: what a page names cannot become markup here.
    gtk_label_set_text(GTK_LABEL(text_), question.c_str());
    gtk_widget_show(bar_);
}

void QuestionBar::on_response(GtkInfoBar*, int response, gpointer self) {
    static_cast<QuestionBar*>(self)->answer_(response == GTK_RESPONSE_ACCEPT);
}

}  // namespace kelo::platform
