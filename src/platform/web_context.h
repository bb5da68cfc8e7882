#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "app/desktop/desktop_events.h"
#include "app/desktop/host.h"
#include "util/cookie.h"
#include "util/error.h"

namespace kelo::platform {

// The web engine's context that every window shares: where it keeps data (or keeps none), its
// proxy, the app's own pages, the web views' own downloads, the cookie store, and automation
// when a driver asked for it.
class WebContext {
public:
    WebContext(const HostOptions& options, bool automation) : options_(options), automation_(automation) {}
    ~WebContext();
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    // Made when the app's first instance starts, so a second launch never loads the engine.
    // `label_of` names a web view's window; `main_view` is the main window's web view, if any.
    void create(DesktopEvents& events, std::function<std::string(WebKitWebView*)> label_of,
                std::function<WebKitWebView*()> main_view);
    WebKitWebContext* get() const { return context_; }
    bool automation() const { return automation_; }

    void cookies_for_url(const std::string& url, std::function<void(Result<std::vector<Cookie>>)> done);
    void all_cookies(std::function<void(Result<std::vector<Cookie>>)> done);

private:
    void keep_web_data(WebKitWebsiteDataManager* data);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer self);

    const HostOptions& options_;
    const bool automation_;
    WebKitWebContext* context_ = nullptr;
    std::function<WebKitWebView*()> main_view_;
    bool automation_main_given_ = false;
};

}  // namespace kelo::platform
