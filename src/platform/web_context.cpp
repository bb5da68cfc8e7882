#include "platform/web_context.h"

#include "platform/cookie_store.h"
#include "platform/local_content.h"
#include "platform/web_downloads.h"

namespace kelo::platform {

WebContext::~WebContext() {
    if (context_) g_object_unref(context_);
}

void WebContext::create(DesktopEvents& events, std::function<std::string(WebKitWebView*)> label_of,
                        std::function<WebKitWebView*()> main_view) {
    const WebDataSettings& settings = options_.web_data;
    WebKitWebsiteDataManager* data =
        settings.private_browsing
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", options_.web_data_folder.c_str(),
                                              "base-cache-directory", options_.web_cache_folder.c_str(), nullptr);
    if (settings.proxy_url) {
        WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(settings.proxy_url->c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
        webkit_network_proxy_settings_free(proxy);
    }
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    register_local_content(context_);
    steer_web_downloads(context_, events, std::move(label_of));
    main_view_ = std::move(main_view);
    if (automation_) {
        // Allowed before the main loop first runs, or the driver never connects.
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
}

void WebContext::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "kelo");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), self);
}

WebKitWebView* WebContext::on_automation_web_view(WebKitAutomationSession*, gpointer self) {
    // The driver drives the app as it is: its first browsing context is the main window.
    auto* context = static_cast<WebContext*>(self);
    if (context->automation_main_given_) return nullptr;
    WebKitWebView* main = context->main_view_ ? context->main_view_() : nullptr;
    if (!main) return nullptr;
    context->automation_main_given_ = true;
    return main;
}

void WebContext::cookies_for_url(const std::string& url, std::function<void(Result<std::vector<Cookie>>)> done) {
    get_cookies_for_url(context_, url, std::move(done));
}

void WebContext::all_cookies(std::function<void(Result<std::vector<Cookie>>)> done) {
    get_all_cookies(context_, std::move(done));
}

}  // namespace kelo::platform
