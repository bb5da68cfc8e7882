#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>

#include "app/consent/permission_answers.h"
#include "app/consent/permission_queue.h"
#include "platform/question_bar.h"

namespace kelo::platform {

// A web view's permission requests, asked in the bar over its page one at a time and answered from what the
// user said before; what the page may do, it learns from the same answers.
class PermissionPrompts {
public:
    // `answered` follows each answer the user gives here. Under automation each question asked is also
    // logged, for tests to read.
    PermissionPrompts(WebKitWebView* view, PermissionAnswers& answers, std::function<void()> answered,
                      bool log_questions);
    // Whatever still waits is refused.
    ~PermissionPrompts();
    PermissionPrompts(const PermissionPrompts&) = delete;
    PermissionPrompts& operator=(const PermissionPrompts&) = delete;

    // Packed by the window; it lives as long as the window's widgets.
    GtkWidget* widget() const { return bar_.widget(); }
    // An answer given in another window may settle what waits here.
    void recheck();

private:
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
    static gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    void drop_all();
    void settle(const std::vector<PermissionQueue::Settlement>& settled);
    void show_next();

    WebKitWebView* view_;
    PermissionAnswers& answers_;
    PermissionQueue queue_;
    std::function<void()> answered_;
    QuestionBar bar_;
    std::map<PermissionQueue::RequestId, WebKitPermissionRequest*> requests_;
    PermissionQueue::RequestId next_request_ = 1;
    bool log_questions_;
    std::string shown_;  // the question on show, so it is logged once
};

}  // namespace kelo::platform
