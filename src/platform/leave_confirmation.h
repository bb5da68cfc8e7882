#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

namespace kelo::platform {

// A page's say before the app leaves it: its beforeunload runs, and a page that asks to confirm gets a
// modal dialog on its window ("Leave page?"), for the app's quit and close as for the page's own navigations.
class LeaveConfirmation {
public:
    LeaveConfirmation(GtkWindow* window, WebKitWebView* view);
    ~LeaveConfirmation();
    LeaveConfirmation(const LeaveConfirmation&) = delete;
    LeaveConfirmation& operator=(const LeaveConfirmation&) = delete;

    // `answer` gets true once the page agrees to be left, false when the user stays; always later, never
    // from inside this call. A page that cannot answer agrees.
    void ask(std::function<void(bool leave)> answer);
    // The view's "close" signal: true when it is the page's agreement to an ask, not its own window.close().
    bool take_close();

private:
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static void on_response(GtkDialog*, int response, gpointer self);
    static void on_responsive(WebKitWebView*, GParamSpec*, gpointer self);
    static void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    void ask_page();
    void settle(bool leave);
    void close_dialog();

    GtkWindow* window_;
    WebKitWebView* view_;
    std::vector<std::function<void(bool)>> waiting_;
    bool asked_ = false;  // the page is running its beforeunload for us
    GtkWidget* dialog_ = nullptr;
    WebKitScriptDialog* script_dialog_ = nullptr;
};

}  // namespace kelo::platform
