/*
 * Runs WebKit's print dialog for a view. The dialog is seeded from the settings last printed with
 * in this session, a default output folder and the page title as the file name. After a confirmed
 * print, the dialog's settings become the seed for the next one.
 */
#include "platform/page_printing.h"

#include <string>

#include "util/download_files.h"
#include "util/log.h"

namespace kelo::platform {

namespace {

// The session's choices, from one print to the next.
GtkPrintSettings* chosen = nullptr;

GtkPrintSettings* settings_for(WebKitWebView* view) {
    // A copy, so changes made in the dialog reach the stored choices only after a print is
    // confirmed.
    GtkPrintSettings* settings = chosen ? gtk_print_settings_copy(chosen) : gtk_print_settings_new();
    if (!gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR)) {
        const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
        // The documents folder when the desktop names one that exists, else home; with no
        // documents folder configured, a printed file lands in the home folder.
        const char* folder = documents && g_file_test(documents, G_FILE_TEST_IS_DIR) ? documents : g_get_home_dir();
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, folder);
    }
    // The page names its file; the dialog adds the format's extension.
    const char* title = webkit_web_view_get_title(view);
    if (title && *title) {
        const std::string name = sanitize_download_filename(title);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, name.c_str());
    }
    return settings;
}

}  // namespace

void print_page(WebKitWebView* view, GtkWindow* parent) {
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    GtkPrintSettings* settings = settings_for(view);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
                         log_line(std::string("The page could not be printed: ") + error->message);
                     }),
                     nullptr);
    // A cancelled dialog leaves the earlier choices as they were.
    if (webkit_print_operation_run_dialog(operation, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        if (chosen) g_object_unref(chosen);
        chosen = gtk_print_settings_copy(webkit_print_operation_get_print_settings(operation));
    }
    g_object_unref(operation);
}

}  // namespace kelo::platform
