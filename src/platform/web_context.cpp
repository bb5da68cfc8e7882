#include "platform/web_context.h"

#include <sys/stat.h>

#include "platform/cookie_store.h"
#include "platform/local_content.h"
#include "platform/spell_checking.h"
#include "platform/web_downloads.h"
#include "util/log.h"
#include "util/private_files.h"

namespace kelo::platform {

WebContext::~WebContext() {
    if (context_) g_object_unref(context_);
}

void WebContext::create(DesktopEvents& events, std::function<std::string(WebKitWebView*)> label_of,
                        std::function<WebKitWebView*()> main_view) {
    const WebDataSettings& settings = options_.web_data;
    // The engine's network process, which writes the web data, starts in here: it inherits a umask
    // that keeps what it writes the user's own. The files it downloads get the user's mode back.
    const mode_t user_umask = ::umask(077);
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
    if (!settings.private_browsing) keep_web_data(data);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    ::umask(user_umask);
    register_local_content(context_);
    check_spelling_when_idle(context_);
    steer_web_downloads(context_, events, std::move(label_of), 0666 & ~user_umask);
    main_view_ = std::move(main_view);
    if (automation_) {
        // Allowed before the main loop first runs, or the driver never connects.
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
}

void WebContext::keep_web_data(WebKitWebsiteDataManager* data) {
    const std::filesystem::path& folder = options_.web_data_folder;
    if (folder.empty()) return;
    // What signs the user in is theirs alone, and so are the folders: files older versions left
    // readable there are out of reach too.
    for (const std::filesystem::path& private_folder : {folder, options_.web_cache_folder}) {
        if (private_folder.empty()) continue;
        if (auto made = make_private_folder(private_folder); !made.ok()) log_line(made.error().message);
    }
    // The engine keeps cookies in memory unless told where to store them; expiring ones then outlive
    // the app, session ones end with it. Created here first, so the file is the user's only from the start.
    const std::filesystem::path cookies = folder / "cookies.sqlite";
    if (auto made = make_private_file(cookies); !made.ok()) {
        log_line("Cookies are kept for this session only: " + made.error().message);
        return;
    }
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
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
