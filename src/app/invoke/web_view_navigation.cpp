/*
 * Carries out reload, back or forward on a web view found by label. When the web view cannot step
 * its history, the page's own history functions are called as script instead. Every failure is
 * logged.
 */
#include "app/invoke/web_view_navigation.h"

#include "util/log.h"
#include "util/page_call.h"

namespace kelo {

void navigate_web_view(WebViews& web_views, const std::string& label, WebViewNavigation action) {
    if (action == WebViewNavigation::reload) {
        if (auto reloaded = web_views.reload(label); !reloaded.ok())
            log_line("Failed to reload webview: " + reloaded.error().message);
        return;
    }
    const bool back = action == WebViewNavigation::back;
    // Back steps by -1 and forward by +1. A successful step ends the call here.
    if (web_views.step_history(label, back ? -1 : 1).ok()) return;
    const auto step = page_call(back ? "window.history.back" : "window.history.forward");
    if (auto stepped = web_views.evaluate_script(label, step); !stepped.ok())
        log_line("Failed to step webview history: " + stepped.error().message);
}

}  // namespace kelo
