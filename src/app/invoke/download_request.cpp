/*
 * Builds the headers a download request carries. Cookies come from the web view's store, or, for
 * IP-literal hosts, from cookies_for_ip_url matching domain, secure flag, expiry and path itself;
 * cookies_for_request then applies SameSite and cookie_header_value joins them.
 * build_download_headers puts the Cookie, a checked User-Agent and a Referer derived from a page
 * address checked by trusted_page_url into the list. Every value is checked with is_header_value
 * before it goes out.
 */
#include "app/invoke/download_request.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace kelo {

namespace {

bool is_web(const Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }

// inet_pton does not accept an IPv6 literal in its URL brackets.
std::string_view without_brackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

struct IpAddress {
    int family = 0;
    std::array<unsigned char, 16> bytes{};
    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// Tries IPv4, then IPv6; an IPv4 address fills only the first 4 bytes and leaves the rest zero, so
// == compares family and bytes.
std::optional<IpAddress> parse_ip(std::string_view text) {
    const std::string host(without_brackets(text));
    IpAddress address;
    for (const int family : {AF_INET, AF_INET6}) {
        if (inet_pton(family, host.c_str(), address.bytes.data()) == 1) {
            address.family = family;
            return address;
        }
    }
    return std::nullopt;
}

// RFC 6265, 5.1.4.
bool path_matches(const std::optional<std::string>& cookie_path, const std::string& request_path) {
    // A missing path, or one not starting with '/', counts as "/". Example: path "/docs" matches
    // "/docs" and "/docs/a" but not "/docsx".
    const std::string path = cookie_path && cookie_path->starts_with('/') ? *cookie_path : "/";
    if (request_path == path) return true;
    if (!request_path.starts_with(path)) return false;
    return path.ends_with('/') || request_path[path.size()] == '/';
}

}  // namespace

bool is_header_value(std::string_view value) {
    // char is signed here, so bytes 0x80 and up are negative and fail the range test along with
    // CR, LF and other controls.
    return std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); });
}

std::optional<std::string> trusted_page_url(const std::optional<std::string>& page_url,
                                            const std::optional<std::string>& current_page) {
    if (!page_url || !current_page) return std::nullopt;
    const auto page = Url::try_parse(*page_url);
    const auto current = Url::try_parse(*current_page);
    if (!page || !current || !is_web(*current)) return std::nullopt;
    if (page->origin() != current->origin()) return std::nullopt;
    return page->href();
}

bool has_ip_host(const Url& url) { return parse_ip(url.hostname()).has_value(); }

std::vector<Cookie> cookies_for_ip_url(const std::vector<Cookie>& all, const Url& url, std::int64_t now) {
    const auto host = parse_ip(url.hostname());
    std::vector<Cookie> kept;
    if (!host) return kept;
    for (const Cookie& cookie : all) {
        // Cookies without a domain are skipped; a leading dot is dropped, and the domain must
        // parse to the same address, so text forms compare by their bytes.
        if (!cookie.domain) continue;
        std::string_view domain = *cookie.domain;
        if (domain.starts_with('.')) domain.remove_prefix(1);
        if (parse_ip(domain) != host) continue;
        if (cookie.secure && url.scheme() != "https") continue;
        // An expiry below 1, or not after now, counts as expired.
        if (cookie.expires && (*cookie.expires < 1 || *cookie.expires <= now)) continue;
        if (!path_matches(cookie.path, url.pathname())) continue;
        kept.push_back(cookie);
    }
    // Stable, so cookies with equal path lengths keep their store order; a default path counts as
    // length 1.
    std::stable_sort(kept.begin(), kept.end(), [](const Cookie& a, const Cookie& b) {
        const auto length = [](const Cookie& c) { return c.path && c.path->starts_with('/') ? c.path->size() : 1; };
        return length(a) > length(b);
    });
    return kept;
}

std::vector<Cookie> cookies_for_request(std::vector<Cookie> cookies, RequestSite request) {
    std::erase_if(cookies, [request](const Cookie& cookie) {
        switch (cookie.same_site) {
            case SameSite::Strict: return !request.same_site;
            case SameSite::Lax: return !request.same_site && !request.navigation;
            case SameSite::None: return false;
        }
        // A SameSite value outside the three cases drops the cookie.
        return true;
    });
    return cookies;
}

std::optional<std::string> cookie_header_value(const std::vector<Cookie>& cookies) {
    if (cookies.empty()) return std::nullopt;
    std::string value;
    for (const Cookie& cookie : cookies) {
        if (!value.empty()) value += "; ";
        value += cookie.name + "=" + cookie.value;
    }
    // One bad name or value drops the whole header, not just that cookie.
    if (!is_header_value(value)) return std::nullopt;
    return value;
}

Headers build_download_headers(const std::optional<std::string>& cookie, const std::optional<std::string>& user_agent,
                               const std::optional<std::string>& referer_source, const Url& url) {
    Headers headers;
    if (cookie) headers.emplace_back("Cookie", *cookie);
    // A user agent with a bad character is left out without error.
    if (user_agent && is_header_value(*user_agent)) headers.emplace_back("User-Agent", *user_agent);
    const auto source = referer_source ? Url::try_parse(*referer_source) : std::nullopt;
    if (source && is_web(*source) && is_web(url)) {
        const Url stripped = source->without_credentials_and_fragment();
        std::optional<std::string> referer;
        if (stripped.origin() == url.origin())
            referer = stripped.href();
        else if (!(stripped.scheme() == "https" && url.scheme() == "http"))
            referer = stripped.origin() + "/";
        if (referer && is_header_value(*referer)) headers.emplace_back("Referer", *referer);
    }
    return headers;
}

}  // namespace kelo
