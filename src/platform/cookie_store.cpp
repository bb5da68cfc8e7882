/*
 * Reads cookies from a WebKit web context's cookie manager asynchronously and turns each libsoup
 * cookie into the app's Cookie value. Both entry points start a request that carries its own
 * finish function in a heap-allocated PendingCookies. The shared callback takes that record back,
 * finishes the request, and hands the caller either an Error or the converted list.
 */
#include "platform/cookie_store.h"

#include <libsoup/soup.h>

#include <memory>

namespace kelo::platform {

namespace {

using Finish = GList* (*)(WebKitCookieManager*, GAsyncResult*, GError**);

// Owned by the request in flight from the start call until on_cookies runs, which frees it on
// every path.
struct PendingCookies {
    Finish finish;
    CookiesDone done;
};

Cookie from_soup(SoupCookie* soup) {
    Cookie cookie{.name = soup_cookie_get_name(soup), .value = soup_cookie_get_value(soup)};
    if (const char* domain = soup_cookie_get_domain(soup)) cookie.domain = domain;
    if (const char* path = soup_cookie_get_path(soup)) cookie.path = path;
    // A session cookie has no expiry, so expires keeps its default.
    if (GDateTime* expires = soup_cookie_get_expires(soup)) cookie.expires = g_date_time_to_unix(expires);
    cookie.secure = soup_cookie_get_secure(soup);
    switch (soup_cookie_get_same_site_policy(soup)) {
        case SOUP_SAME_SITE_POLICY_STRICT: cookie.same_site = SameSite::Strict; break;
        case SOUP_SAME_SITE_POLICY_LAX: cookie.same_site = SameSite::Lax; break;
        case SOUP_SAME_SITE_POLICY_NONE: cookie.same_site = SameSite::None; break;
    }
    return cookie;
}

void on_cookies(GObject* source, GAsyncResult* result, gpointer data) {
    // Taking ownership first means the record is freed on the early error return too.
    std::unique_ptr<PendingCookies> pending(static_cast<PendingCookies*>(data));
    GError* error = nullptr;
    GList* list = pending->finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    if (error) {
        Error failure{error->message};
        g_error_free(error);
        return pending->done(failure);
    }
    std::vector<Cookie> cookies;
    for (GList* item = list; item; item = item->next) cookies.push_back(from_soup(static_cast<SoupCookie*>(item->data)));
    // The list and every cookie in it belong to whoever finishes the request, so both are freed
    // once they are converted.
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    pending->done(std::move(cookies));
}

WebKitCookieManager* manager_of(WebKitWebContext* context) {
    return webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context));
}

}  // namespace

void get_cookies_for_url(WebKitWebContext* context, const std::string& url, CookiesDone done) {
    webkit_cookie_manager_get_cookies(manager_of(context), url.c_str(), nullptr, on_cookies,
                                      new PendingCookies{webkit_cookie_manager_get_cookies_finish, std::move(done)});
}

void get_all_cookies(WebKitWebContext* context, CookiesDone done) {
    webkit_cookie_manager_get_all_cookies(
        manager_of(context), nullptr, on_cookies,
        new PendingCookies{webkit_cookie_manager_get_all_cookies_finish, std::move(done)});
}

}  // namespace kelo::platform
