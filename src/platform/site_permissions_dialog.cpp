/*
 * Shows a non-modal window listing the permission answers the user has given sites, each row with
 * a Forget button, plus Forget All and Close responses. One heap Dialog record ties the
 * PermissionAnswers store to the window and its row box, and every signal handler reaches it. The
 * window owns that record and frees it when the window goes. Forget and Forget All each write
 * through the store, log a failed save, then call fill, which throws away every row and rebuilds
 * them from a fresh list() so the view matches the store after each action.
 */
#include "platform/site_permissions_dialog.h"

#include <string>

#include "util/log.h"

namespace kelo::platform {

namespace {

// Response id of the Forget All button; it is positive, so it cannot clash with GTK's predefined
// responses such as GTK_RESPONSE_CLOSE, which are negative.
constexpr int kForgetAll = 1;

// Shared by all handlers of one window; answers is only a reference, so the store must outlive the
// window.
struct Dialog {
    PermissionAnswers& answers;
    GtkWidget* window;
    GtkWidget* rows;
};

// A failed save is only logged; callers refill the list anyway, so the rows show whatever the
// store reports afterwards.
void report(const Status& saved) {
    if (!saved.ok()) log_line("Could not save the site permissions: " + saved.error().message);
}

// Declared ahead because on_forget refills the list while fill connects on_forget.
void fill(Dialog* dialog);

void on_forget(GtkButton* button, gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    const auto* answer = static_cast<const RememberedAnswer*>(g_object_get_data(G_OBJECT(button), "answer"));
    // The answer is read before fill runs, because fill destroys this button and with it the copy
    // the button carries.
    report(dialog->answers.forget(*answer));
    fill(dialog);
}

void fill(Dialog* dialog) {
    // Every old row, including the empty-list label, is destroyed first so a refill never shows
    // duplicates.
    gtk_container_foreach(GTK_CONTAINER(dialog->rows), [](GtkWidget* row, gpointer) { gtk_widget_destroy(row); },
                          nullptr);
    const auto answers = dialog->answers.list();
    if (answers.empty()) {
        GtkWidget* none = gtk_label_new("No site has been allowed or denied anything.");
        gtk_box_pack_start(GTK_BOX(dialog->rows), none, FALSE, FALSE, 6);
    }
    for (const RememberedAnswer& answer : answers) {
        const std::string text = origin_for_people(answer.origin) + ": " +
                                 permission_description(answer.kind, answer.within) + ", " +
                                 (answer.allowed ? "allowed" : "denied");
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        GtkWidget* label = gtk_label_new(text.c_str());  // plain text, never markup
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        // Long lines are cut in the middle, so the origin's start and the verdict at the end stay
        // visible and the Forget button keeps its place.
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
        GtkWidget* forget = gtk_button_new_with_label("Forget");
        // Each button owns a heap copy of its answer, deleted when the button is destroyed, so the
        // row does not depend on the local list, which ends with this call.
        g_object_set_data_full(G_OBJECT(forget), "answer", new RememberedAnswer(answer),
                               [](gpointer kept) { delete static_cast<RememberedAnswer*>(kept); });
        g_signal_connect(forget, "clicked", G_CALLBACK(on_forget), dialog);
        gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
        gtk_box_pack_end(GTK_BOX(row), forget, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(dialog->rows), row, FALSE, FALSE, 0);
    }
    // Forget All can be clicked only while there is something to forget.
    gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog->window), kForgetAll, !answers.empty());
    // Rows created after the window was shown stay hidden until shown here.
    gtk_widget_show_all(dialog->rows);
}

void on_response(GtkDialog* window, int response, gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    // Close, or any other response such as closing the window from its frame, destroys the window
    // and so the Dialog record; only Forget All keeps it open.
    if (response != kForgetAll) return gtk_widget_destroy(GTK_WIDGET(window));
    report(dialog->answers.forget_all());
    fill(dialog);
}

}  // namespace

void show_site_permissions_dialog(GtkWindow* parent, PermissionAnswers& answers) {
    GtkWidget* window = gtk_dialog_new_with_buttons("Site Permissions", parent, GTK_DIALOG_DESTROY_WITH_PARENT,
                                                    "Forget All", kForgetAll, "Close", GTK_RESPONSE_CLOSE, nullptr);
    gtk_window_set_default_size(GTK_WINDOW(window), 520, 320);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    // No horizontal scrolling, so long labels ellipsize; a vertical scrollbar appears only when
    // the rows overflow.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(rows), 12);
    gtk_container_add(GTK_CONTAINER(scroller), rows);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(window))), scroller, TRUE, TRUE, 0);
    auto* dialog = new Dialog{answers, window, rows};
    // The window owns the record: it is deleted when the window is finalized, after which no
    // handler of that window can run.
    g_object_set_data_full(G_OBJECT(window), "dialog", dialog,
                           [](gpointer kept) { delete static_cast<Dialog*>(kept); });
    g_signal_connect(window, "response", G_CALLBACK(on_response), dialog);
    // Filled before the first show so the window never appears empty.
    fill(dialog);
    gtk_widget_show_all(window);
}

}  // namespace kelo::platform
