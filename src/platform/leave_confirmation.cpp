#include "platform/leave_confirmation.h"

#include "platform/main_loop.h"

namespace kelo::platform {

namespace {

enum Response { kStay = GTK_RESPONSE_CANCEL, kLeave = GTK_RESPONSE_ACCEPT };

}  // namespace

LeaveConfirmation::LeaveConfirmation(GtkWindow* window, WebKitWebView* view)
    : window_(GTK_WINDOW(g_object_ref(window))), view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
    g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
    g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_ended), this);
}

LeaveConfirmation::~LeaveConfirmation() {
    g_signal_handlers_disconnect_by_data(view_, this);
    close_dialog();
    // The window is going: nothing is left to object.
    settle(true);
    g_object_unref(view_);
    g_object_unref(window_);
}

void LeaveConfirmation::ask(std::function<void(bool)> answer) {
    // A page stuck in a loop or gone would never answer: the user's quit goes on without it.
    if (!webkit_web_view_get_is_web_process_responsive(view_)) {
        post_to_main([answer = std::move(answer)] { answer(true); });
        return;
    }
    waiting_.push_back(std::move(answer));
    // With a question on screen already, its answer comes first.
    if (!dialog_) ask_page();
}

void LeaveConfirmation::ask_page() {
    if (asked_) return;
    asked_ = true;
    // Runs the page's beforeunload; "close" follows when it lets go, nothing when the user stays.
    webkit_web_view_try_close(view_);
}

bool LeaveConfirmation::take_close() {
    if (waiting_.empty()) return false;
    settle(true);
    return true;
}

void LeaveConfirmation::settle(bool leave) {
    asked_ = false;
    std::vector<std::function<void(bool)>> answers;
    answers.swap(waiting_);
    for (auto& answer : answers) post_to_main([answer = std::move(answer), leave] { answer(leave); });
}

gboolean LeaveConfirmation::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
    auto* leave = static_cast<LeaveConfirmation*>(self);
    if (leave->dialog_) return FALSE;
    // A modal dialog on the window, not the engine's own drawn inside the web view, which leaves the rest of
    // the app in reach while the page waits for its answer.
    if (!gtk_widget_get_visible(GTK_WIDGET(leave->window_))) gtk_widget_show(GTK_WIDGET(leave->window_));
    gtk_window_present(leave->window_);
    GtkWidget* box = gtk_message_dialog_new(leave->window_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Leave page?");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "Changes you made may not be saved.");
    gtk_dialog_add_buttons(GTK_DIALOG(box), "_Cancel", kStay, "_Leave", kLeave, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(box), kLeave);
    gtk_window_set_title(GTK_WINDOW(box), "Leave page?");
    leave->dialog_ = box;
    leave->script_dialog_ = webkit_script_dialog_ref(dialog);
    g_signal_connect(box, "response", G_CALLBACK(on_response), leave);
    gtk_widget_show(box);
    return TRUE;
}

void LeaveConfirmation::on_response(GtkDialog*, int response, gpointer self) {
    auto* leave = static_cast<LeaveConfirmation*>(self);
    const bool going = response == kLeave;
    if (leave->script_dialog_) webkit_script_dialog_confirm_set_confirmed(leave->script_dialog_, going);
    leave->close_dialog();
    // Leaving, the engine goes on to "close" when it was our ask; staying, it says nothing more.
    if (!going) leave->settle(false);
    else if (!leave->waiting_.empty()) leave->ask_page();
}

void LeaveConfirmation::close_dialog() {
    if (dialog_) {
        g_signal_handlers_disconnect_by_data(dialog_, this);
        gtk_widget_destroy(dialog_);
        dialog_ = nullptr;
    }
    if (script_dialog_) {
        webkit_script_dialog_close(script_dialog_);
        webkit_script_dialog_unref(script_dialog_);
        script_dialog_ = nullptr;
    }
}

void LeaveConfirmation::on_responsive(WebKitWebView* view, GParamSpec*, gpointer self) {
    auto* leave = static_cast<LeaveConfirmation*>(self);
    // Stuck while asked, with no question on screen: it will not answer.
    if (!webkit_web_view_get_is_web_process_responsive(view) && !leave->dialog_) leave->settle(true);
}

void LeaveConfirmation::on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    auto* leave = static_cast<LeaveConfirmation*>(self);
    leave->close_dialog();
    leave->settle(true);
}

}  // namespace kelo::platform
