#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/cookie.h"
#include "util/url/url.h"

namespace kelo {

using Headers = std::vector<std::pair<std::string, std::string>>;

// What an HTTP header value may hold here: tabs and visible ASCII.
bool is_header_value(std::string_view value);

// The page address a download may use as Referer source: only one of the origin the
// web view really shows, so a page cannot lend itself another site's address.
std::optional<std::string> trusted_page_url(const std::optional<std::string>& page_url,
                                            const std::optional<std::string>& current_page);

// True when the host is an IP literal: the store's own lookup is not used for those.
bool has_ip_host(const Url& url);

// The cookies of `all` that a request to an IP-literal `url` carries, longest path first.
std::vector<Cookie> cookies_for_ip_url(const std::vector<Cookie>& all, const Url& url, std::int64_t now);

// How a request stands to the page that asks for it, as SameSite cookies weigh it.
struct RequestSite {
    bool same_site = false;   // its address, and each one its redirects passed, is of the page's site
    bool navigation = false;  // it goes where a followed link would go, not into a part of the page
};

// The cookies of `cookies` that such a request carries: Strict ones on a same-site request only,
// Lax ones on a cross-site navigation too, None ones always.
std::vector<Cookie> cookies_for_request(std::vector<Cookie> cookies, RequestSite request);

// "a=1; b=2", or nothing when there are none or the value could not be sent.
std::optional<std::string> cookie_header_value(const std::vector<Cookie>& cookies);

// Cookie, User-Agent and a strict-origin-when-cross-origin Referer; nothing else.
Headers build_download_headers(const std::optional<std::string>& cookie, const std::optional<std::string>& user_agent,
                               const std::optional<std::string>& referer_source, const Url& url);

}  // namespace kelo
