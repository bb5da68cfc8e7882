#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "app/window/own_page.h"
#include "app/window/process_death.h"
#include "app/window/retry_schedule.h"

namespace kelo::platform {

// What a window does when its page cannot be had: a site that cannot be reached gets the app's own page
// with Retry, tried again by itself as time passes and whenever the network comes back; a page whose
// process died gets the app's page with Reload, or one reload by itself when the system took its memory.
class PageRecovery {
public:
    explicit PageRecovery(WebKitWebView* view);
    ~PageRecovery();
    PageRecovery(const PageRecovery&) = delete;
    PageRecovery& operator=(const PageRecovery&) = delete;

    // The page the user wanted, while one of the app's pages stands in for it.
    std::optional<std::string> wanted_address() const;
    // No page of the site answers keys: its process is gone, or the app's own page is shown.
    bool page_cannot_answer() const { return process_gone_ || shown_id_.has_value(); }
    // The last load failed and one of the app's pages is coming instead: the failure is no load to report.
    bool load_failed() const { return failed_; }
    // Loads the wanted page again, when one of the app's pages stands in for it.
    bool retry();
    // Takes a click on the own page's button: the view's navigation policy decision.
    bool takes_decision(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

private:
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, const char* uri, GError* error, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);

    GNetworkMonitor* network();
    void show(OwnPage page);
    void schedule_retry();
    void cancel_retry();

    WebKitWebView* view_;
    GNetworkMonitor* network_ = nullptr;
    std::optional<std::string> shown_id_;  // the own page committed in the view
    std::optional<OwnPage> shown_;
    bool process_gone_ = false;
    bool failed_ = false;
    RetrySchedule schedule_;
    ProcessDeaths deaths_;
    guint retry_timer_ = 0;
};

}  // namespace kelo::platform
