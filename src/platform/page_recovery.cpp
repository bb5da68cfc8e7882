/*
 * Watches one web view's load failures, commits and process deaths, and puts one of the app's own
 * pages, recorded in the context's OwnPages, in place of a page that failed. shown_id_ follows the
 * own page committed in the view, so Retry, the timer and a network change can load the address
 * that page stands in for. Failures other than certificate ones are retried on the RetrySchedule's
 * waits. A process death goes through ProcessDeaths, which picks nothing, a reload, or the stopped
 * page.
 */
#include "platform/page_recovery.h"

#include <cstring>

#include "platform/own_page_scheme.h"
#include "util/log.h"
#include "util/url/url.h"

namespace kelo::platform {

namespace {

// What the user is told about a failed load; none for loads that were never the user's to miss: one
// cancelled or replaced, a download, an address another application handles.
std::optional<LoadFailure> failure_of(const GError* error, bool online) {
    // A failure with no error at all still gets a page, of the general kind.
    if (!error) return LoadFailure::other;
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
        error->domain == WEBKIT_DOWNLOAD_ERROR)
        return std::nullopt;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return std::nullopt;
    if (error->domain == G_TLS_ERROR) return LoadFailure::certificate;
    // A missing network wins: a resolver error while offline is shown as offline, while online it
    // is a name that did not resolve.
    if (error->domain == G_RESOLVER_ERROR) return online ? LoadFailure::name_not_resolved : LoadFailure::offline;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::refused;
            case G_IO_ERROR_TIMED_OUT: return LoadFailure::timed_out;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_HOST_UNREACHABLE: return online ? LoadFailure::unreachable : LoadFailure::offline;
            default: break;
        }
    }
    // Any other error is told apart only by whether the network is there.
    return online ? LoadFailure::other : LoadFailure::offline;
}

ProcessEnd end_of(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return ProcessEnd::out_of_memory;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return ProcessEnd::ended_by_app;
        case WEBKIT_WEB_PROCESS_CRASHED: break;
    }
    return ProcessEnd::crashed;
}

bool is_own_page(const char* uri) {
    // The two prefix checks together require the scheme name followed by a colon, so a scheme
    // whose name merely begins the same way does not count.
    return uri && g_str_has_prefix(uri, kOwnPageScheme) && g_str_has_prefix(uri + std::strlen(kOwnPageScheme), ":");
}

}  // namespace

PageRecovery::PageRecovery(WebKitWebView* view)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_ended), this);
}

PageRecovery::~PageRecovery() {
    // The timer goes first because its callback holds this.
    cancel_retry();
    if (network_) {
        g_signal_handlers_disconnect_by_data(network_, this);
        g_object_unref(network_);
    }
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);
}

std::optional<std::string> PageRecovery::wanted_address() const {
    const OwnPages* pages = OwnPages::of(view_);
    const OwnPage* page = pages && shown_id_ ? pages->find(*shown_id_) : nullptr;
    if (!page) return std::nullopt;
    return page->address;
}

bool PageRecovery::retry() {
    const auto address = wanted_address();
    if (!address) return false;
    webkit_web_view_load_uri(view_, address->c_str());
    return true;
}

bool PageRecovery::takes_decision(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return false;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Navigations to anything but the app's own scheme are left to the window's other policy.
    if (!is_own_page(uri)) return false;
    const auto address = parse_own_page_address(uri);
    if (address && address->role == OwnPageAddress::Role::page) return false;  // the app's own load, or history
    // Any other role of the scheme, such as the button's retry address, is never loaded; it only
    // triggers the retry below.
    webkit_policy_decision_ignore(decision);
    // Retry leads only back to the page this window's own page stands in for.
    if (address && shown_id_ == address->id) retry();
    return true;
}

gboolean PageRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent event, const char* uri, GError* error,
                                      gpointer self) {
    auto* recovery = static_cast<PageRecovery*>(self);
    // A page that failed once it was showing keeps what it showed; our own pages never stand in for themselves.
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED || !uri || is_own_page(uri)) return FALSE;
    const bool online = g_network_monitor_get_network_available(recovery->network());
    const auto failure = failure_of(error, online);
    // With no OwnPages registered there is nothing to stand in, and FALSE leaves the failure to
    // the engine.
    if (!failure || !OwnPages::of(recovery->view_)) return FALSE;
    // The origin only: an address may carry a sign-in code or token.
    const auto parsed = Url::try_parse(uri);
    log_line("A page of " + (parsed ? parsed->origin() : std::string("an unreadable address")) +
             " could not be loaded: " + (error ? error->message : "no reason given"));
    // load_failed reports this until the STARTED event of a later load clears it in
    // on_load_changed.
    recovery->failed_ = true;
    recovery->show({.kind = OwnPageKind::unreachable,
                    .failure = *failure,
                    .address = uri,
                    .engine_message = error && error->message ? error->message : ""});
    // A certificate does not mend itself; the network coming back still tries again.
    if (*failure != LoadFailure::certificate) recovery->schedule_retry();
    // TRUE keeps the engine from showing its own error page as well.
    return TRUE;
}

void PageRecovery::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* recovery = static_cast<PageRecovery*>(self);
    if (event == WEBKIT_LOAD_STARTED) recovery->failed_ = false;
    if (event != WEBKIT_LOAD_COMMITTED) return;
    recovery->process_gone_ = false;
    const char* uri = webkit_web_view_get_uri(view);
    const auto address = is_own_page(uri) ? parse_own_page_address(uri) : std::nullopt;
    const OwnPages* pages = OwnPages::of(view);
    // A committed own page is tracked only while its id is still kept; one pushed out by newer
    // pages counts as somewhere else.
    if (address && pages && pages->find(address->id)) {
        recovery->shown_id_ = address->id;
        return;
    }
    // The site is back, or the user went elsewhere.
    recovery->shown_id_.reset();
    recovery->cancel_retry();
    recovery->schedule_.reset();
}

void PageRecovery::on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
    auto* recovery = static_cast<PageRecovery*>(self);
    recovery->process_gone_ = true;
    const ProcessEnd end = end_of(reason);
    // ProcessDeaths decides from this end and the time what follows; nothing means no action is
    // taken here.
    const AfterProcessEnd next = recovery->deaths_.on_end(end, ProcessDeaths::Clock::now());
    if (next == AfterProcessEnd::nothing) return;
    log_line(end == ProcessEnd::out_of_memory ? "A page's process ran out of memory" : "A page's process ended unexpectedly");
    if (next == AfterProcessEnd::reload) {
        webkit_web_view_reload(recovery->view_);
        return;
    }
    // A pending retry would otherwise load the site over the stopped page.
    recovery->cancel_retry();
    const char* uri = webkit_web_view_get_uri(recovery->view_);
    // When an own page already stands in, the stopped page names the user's address rather than
    // the own page's: a crash over the unreachable page names the site, not the scheme address.
    const std::string address = recovery->wanted_address().value_or(uri ? uri : "");
    recovery->show({.kind = OwnPageKind::stopped,
                    .stop = end == ProcessEnd::out_of_memory ? PageStop::out_of_memory : PageStop::crashed,
                    .address = address});
}

GNetworkMonitor* PageRecovery::network() {
    // Asked for at the first failure, not before the first page: the desktop's monitor may be a bus away.
    // Only a failed page waits for the network, so none is missed.
    if (!network_) {
        network_ = G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()));
        // Connected once, with this as data, so the destructor's disconnect by data removes it.
        g_signal_connect(network_, "network-changed", G_CALLBACK(on_network_changed), this);
    }
    return network_;
}

void PageRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) {
    auto* recovery = static_cast<PageRecovery*>(self);
    const OwnPages* pages = OwnPages::of(recovery->view_);
    const OwnPage* page = pages && recovery->shown_id_ ? pages->find(*recovery->shown_id_) : nullptr;
    // Only the unreachable page is retried; a stopped page waits for the user, and a lost network
    // does nothing.
    if (!available || !page || page->kind != OwnPageKind::unreachable) return;
    log_line("The network changed: trying the page again");
    recovery->cancel_retry();
    recovery->schedule_.reset();
    recovery->retry();
}

void PageRecovery::show(OwnPage page) {
    OwnPages* pages = OwnPages::of(view_);
    if (!pages) return;
    // The same page failing again keeps its own page, said anew only when the reason changed.
    const OwnPage* shown = shown_id_ ? pages->find(*shown_id_) : nullptr;
    // Same kind and same address means the same failure repeating, such as a timer retry that
    // fails again; the id and the back history stay as they were.
    if (shown && shown->kind == page.kind && shown->address == page.address) {
        const bool same = shown->failure == page.failure && shown->stop == page.stop;
        const std::string id = *shown_id_;
        pages->replace(id, std::move(page));
        // The view reloads only when the failure or the stop changed; otherwise the stored page is
        // updated and the view keeps what it shows.
        if (!same) webkit_web_view_load_uri(view_, own_page_address(pages->find(id)->kind, id).c_str());
        return;
    }
    const OwnPageKind kind = page.kind;
    const std::string id = pages->record(std::move(page));
    webkit_web_view_load_uri(view_, own_page_address(kind, id).c_str());
}

void PageRecovery::schedule_retry() {
    cancel_retry();
    // Each call asks the schedule for its next wait, so repeated failures follow its sequence.
    const auto wait = schedule_.next();
    retry_timer_ = g_timeout_add(static_cast<guint>(wait.count()), [](gpointer self) {
        auto* recovery = static_cast<PageRecovery*>(self);
        // Cleared first: returning G_SOURCE_REMOVE already removes this source, and the
        // schedule_retry below must not remove it again.
        recovery->retry_timer_ = 0;
        // Our page may not be showing yet; the user going elsewhere cancels this.
        if (!recovery->retry()) recovery->schedule_retry();
        return G_SOURCE_REMOVE;
    }, this);
}

void PageRecovery::cancel_retry() {
    if (retry_timer_) g_source_remove(retry_timer_);
    retry_timer_ = 0;
}

}  // namespace kelo::platform
