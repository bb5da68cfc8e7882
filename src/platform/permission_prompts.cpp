#include "platform/permission_prompts.h"

#include <optional>
#include <string>

#include "util/log.h"

namespace kelo::platform {

namespace {

// The origin of the page the view shows: the engine names no frame for most requests.
std::string page_origin(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri) return {};
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    g_autofree char* text = webkit_security_origin_to_string(origin);
    webkit_security_origin_unref(origin);
    return text ? text : "";
}

// What the request asks, as the user will be asked it; nothing for requests the app does not ask about.
std::optional<PermissionAsk> ask_of(WebKitWebView* view, WebKitPermissionRequest* request) {
    using P = SitePermission;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        std::vector<P> kinds;
        if (webkit_user_media_permission_is_for_display_device(media)) kinds.push_back(P::screen);
        else if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(P::camera);
        if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(P::microphone);
        return permission_ask(page_origin(view), std::move(kinds));
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return permission_ask(page_origin(view), {P::location});
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request))
        return permission_ask(page_origin(view), {P::clipboard_read});
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
        return permission_ask(page_origin(view), {P::pointer_lock});
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
        // Here the engine names the embedded site itself, by its registrable domain.
        auto* access = WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request);
        return permission_ask(webkit_website_data_access_permission_request_get_requesting_domain(access),
                              {P::storage_access},
                              webkit_website_data_access_permission_request_get_current_domain(access));
    }
    return std::nullopt;
}

}  // namespace

PermissionPrompts::PermissionPrompts(WebKitWebView* view, PermissionAnswers& answers, std::function<void()> answered,
                                     bool log_questions)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), answers_(answers), queue_(answers), answered_(std::move(answered)),
      bar_("Deny",
           [this](bool allow) {
               settle(queue_.answer(allow));
               show_next();
               if (answered_) answered_();
           }),
      log_questions_(log_questions) {
    g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view_, "query-permission-state", G_CALLBACK(on_query_permission_state), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
}

PermissionPrompts::~PermissionPrompts() {
    g_signal_handlers_disconnect_by_data(view_, this);
    settle(queue_.drop_all());
    g_object_unref(view_);
}

gboolean PermissionPrompts::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                                  gpointer data) {
    auto* self = static_cast<PermissionPrompts*>(data);
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        // The engine's check, before every capture and device listing, whether the site may see device
        // names: a site the user let use a camera or microphone may; asking would double every prompt.
        const bool allowed = self->answers_.allowed_any(page_origin(view), {SitePermission::camera,
                                                                             SitePermission::microphone});
        allowed ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
        return TRUE;
    }
    // Notifications keep their own way; the rest the engine refuses as before.
    auto ask = ask_of(view, request);
    if (!ask) return FALSE;
    // A page with no origin to name (a blank or opaque one) is not asked about.
    if (ask->origin.empty()) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    const PermissionQueue::RequestId id = self->next_request_++;
    self->requests_[id] = WEBKIT_PERMISSION_REQUEST(g_object_ref(request));
    self->settle(self->queue_.add(id, std::move(*ask)));
    self->show_next();
    return TRUE;
}

gboolean PermissionPrompts::on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query,
                                                      gpointer data) {
    auto* self = static_cast<PermissionPrompts*>(data);
    const auto kind = permission_from_query_name(webkit_permission_state_query_get_name(query));
    if (!kind) return FALSE;
    // The engine names the top page here, not the frame that asks.
    WebKitSecurityOrigin* asking = webkit_permission_state_query_get_security_origin(query);
    g_autofree char* origin = webkit_security_origin_to_string(asking);
    if (!origin) return FALSE;
    WebKitPermissionState state = WEBKIT_PERMISSION_STATE_PROMPT;
    switch (self->answers_.state(origin, *kind)) {
        case PermissionState::granted: state = WEBKIT_PERMISSION_STATE_GRANTED; break;
        case PermissionState::denied: state = WEBKIT_PERMISSION_STATE_DENIED; break;
        case PermissionState::prompt: break;
    }
    webkit_permission_state_query_finish(query, state);
    return TRUE;
}

void PermissionPrompts::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<PermissionPrompts*>(self)->drop_all();
}

void PermissionPrompts::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    static_cast<PermissionPrompts*>(self)->drop_all();
}

void PermissionPrompts::drop_all() {
    // The page that asked is gone, and so are its questions.
    settle(queue_.drop_all());
    show_next();
}

void PermissionPrompts::recheck() {
    settle(queue_.settle_decided());
    show_next();
}

void PermissionPrompts::settle(const std::vector<PermissionQueue::Settlement>& settled) {
    for (const auto& [id, allow] : settled) {
        const auto found = requests_.find(id);
        if (found == requests_.end()) continue;
        allow ? webkit_permission_request_allow(found->second) : webkit_permission_request_deny(found->second);
        g_object_unref(found->second);
        requests_.erase(found);
    }
}

void PermissionPrompts::show_next() {
    const PermissionAsk* ask = queue_.showing();
    if (!ask) {
        shown_.clear();
        return bar_.hide();
    }
    const std::string question = permission_question(*ask);
    if (log_questions_ && question != shown_) log_line("Asking: " + question);
    shown_ = question;
    bar_.ask(question);
}

}  // namespace kelo::platform
