#include "platform/user_scripts.h"

#include <string>

#include "app/window/own_page.h"
#include "util/startup_trace.h"

namespace kelo::platform {

WebKitUserContentManager* user_content_with(const std::vector<InitScript>& scripts) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The app's own pages get none: no bridge there, nothing a site could act through.
    const std::string own_pages = std::string(kOwnPageScheme) + "://*/*";
    const char* const blocked[] = {own_pages.c_str(), nullptr};
    for (const InitScript& script : scripts) {
        const auto frames =
            script.all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
        // The engine runs document-end scripts right after the DOMContentLoaded listeners.
        const auto time = script.once_parsed ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END
                                             : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
        WebKitUserScript* user_script =
            script.world.empty()
                ? webkit_user_script_new(script.source.c_str(), frames, time, nullptr, blocked)
                : webkit_user_script_new_for_world(script.source.c_str(), frames, time, script.world.c_str(), nullptr,
                                                   blocked);
        webkit_user_content_manager_add_script(content, user_script);
        webkit_user_script_unref(user_script);
    }
    return content;
}

namespace {

// The engine keeps what it compiled by the script's text, for the whole process. While the first page's bytes
// are on the way, its scripts run one at a time in the empty document before it, in a world of their own, so
// that the page meets them compiled. That starts only when no response has come a moment after the request
// left, and the next goes only while none has, so a fast server waits on one script at most. The page cannot
// commit before one already sent: that waits for the app's answer to its response, which follows on the same
// channel. What runs there cannot call the app through the bridge's events nor hear the user.
struct WarmUp {
    WebKitWebView* view = nullptr;  // held once started, till the end
    std::vector<std::string> sources;  // those of document start first, each part in the page's order
    size_t next = 0;
    bool behind_blank = false;  // the empty page before the first one is still loading
    bool started = false;
    bool over = false;  // the page's response is in, or the load came to an end
};

constexpr const char* kWarmWorld = "kelo-warm-up";
constexpr const char* kInert =
    "EventTarget.prototype.addEventListener = EventTarget.prototype.dispatchEvent = () => true;";
constexpr unsigned kHeadStartMs = 5;  // a server on the machine or next to it has answered by then

void on_evaluated(GObject* view, GAsyncResult* result, gpointer data);

void send_next(WarmUp* warm_up) {
    if (warm_up->over || warm_up->next == warm_up->sources.size()) {
        trace_startup("page scripts warmed up " + std::to_string(warm_up->next) + " of " +
                      std::to_string(warm_up->sources.size()));
        WebKitWebView* view = warm_up->view;
        g_signal_handlers_disconnect_by_data(view, warm_up);
        delete warm_up;
        g_object_unref(view);
        return;
    }
    const std::string& source = warm_up->sources[warm_up->next++];
    webkit_web_view_evaluate_javascript(warm_up->view, source.c_str(), static_cast<gssize>(source.size()), kWarmWorld,
                                        nullptr, nullptr, on_evaluated, warm_up);
}

void on_evaluated(GObject* view, GAsyncResult* result, gpointer data) {
    auto* warm_up = static_cast<WarmUp*>(data);
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
        g_object_unref(value);
    // The view closed, or a script failed where it was never meant to run: nothing more to gain.
    if (error) warm_up->over = true;
    g_clear_error(&error);
    send_next(warm_up);
}

gboolean begin(gpointer data) {
    auto* warm_up = static_cast<WarmUp*>(data);
    if (!warm_up->over)
        webkit_web_view_evaluate_javascript(warm_up->view, kInert, -1, kWarmWorld, nullptr, nullptr, nullptr, nullptr);
    send_next(warm_up);
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* warm_up = static_cast<WarmUp*>(data);
    if (warm_up->behind_blank) {
        warm_up->behind_blank = event != WEBKIT_LOAD_FINISHED;
        return;
    }
    if (event == WEBKIT_LOAD_REDIRECTED) return;
    if (event == WEBKIT_LOAD_STARTED && !warm_up->started) {
        warm_up->started = true;
        g_object_ref(warm_up->view);
        g_timeout_add(kHeadStartMs, begin, warm_up);
    } else {
        warm_up->over = true;
    }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType type, gpointer data) {
    auto* warm_up = static_cast<WarmUp*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE && !warm_up->behind_blank) warm_up->over = true;
    return FALSE;  // decided elsewhere
}

// The view went before its load started; once started, the warm-up ends itself.
void forget(gpointer data, GClosure*) {
    auto* warm_up = static_cast<WarmUp*>(data);
    if (!warm_up->started) delete warm_up;
}

}  // namespace

void warm_up(WebKitWebView* view, const std::vector<InitScript>& scripts, bool after_blank) {
    auto* warm_up = new WarmUp{.view = view, .behind_blank = after_blank};
    // What the page waits on first goes first: a response that comes early finds those compiled.
    for (const bool once_parsed : {false, true})
        for (const InitScript& script : scripts)
            // The user's own script runs only where the user asked for it.
            if (script.world.empty() && !script.configured && script.once_parsed == once_parsed)
                warm_up->sources.push_back(script.source);
    g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), warm_up, forget, G_CONNECT_DEFAULT);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), warm_up);
}

}  // namespace kelo::platform
