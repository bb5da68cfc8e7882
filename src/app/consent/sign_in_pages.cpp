/*
 * Decides whether an address or a popup belongs to a sign-in flow by matching the host and the
 * lower-cased path against fixed rules, which are built once and shared by every call.
 */
#include "app/consent/sign_in_pages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>
#include <string>

namespace kelo {

namespace {

// The page scripts' own rules (sign_in_rules.js), on the lower-cased host and path; made on first use,
// since most runs never ask.
struct Rules {
    // Provider hosts must match whole: Google accounts under .com, a two-letter domain, or com. or
    // co. with one, plus the Microsoft and Apple sign-in hosts.
    std::regex provider_host{
        R"(^(?:accounts\.google\.(?:com|[a-z]{2}|com\.[a-z]{2}|co\.[a-z]{2})|login\.microsoftonline\.com|appleid\.apple\.com)$)"};
    // Matches a sign-in segment anywhere in the path that ends at a slash or at the end, so
    // /api/login/x and /login match but /loginpage does not.
    std::regex sign_in_path{R"(/(?:oauth2?|auth|authorize|signin|login|servicelogin)(?:/|$))"};
    std::regex dialog_host{R"(^(?:www\.)?facebook\.com$)"};
    // A dialog sits at the root or one segment below it, as in /v1/dialog/oauth, and counts only
    // on a dialog_host host.
    std::regex dialog_path{R"(^/(?:[^/]+/)?dialog(?:/|$))"};
    std::regex enterprise_path{
        R"(/saml2?/(sso|acs|login|metadata|consume|redirect|callback|continue)|/sso/(saml|oidc|oauth|login|authorize|redirect|callback|acs|start|continue|metadata)|/adfs/ls\b)"};
};

const Rules& rules() {
    // As a function-local static it is built on the first call only, and the language makes that
    // first construction thread-safe.
    static const Rules made;
    return made;
}

constexpr std::array<std::string_view, 2> kEnterpriseDomains{"okta.com", "onelogin.com"};
constexpr std::array<std::string_view, 7> kPopupNames{"AppleAuthentication", "oauth2",    "oauth", "google-auth",
                                                      "auth-popup",          "signin",    "login"};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

bool is_sign_in_address(const Url& url) {
    const std::string host = url.hostname();  // lower-cased by the URL parser
    const std::string path = lower(url.pathname());
    const auto in_domain = [&host](std::string_view domain) {
        // The host must be the domain or a subdomain of it. With okta.com, login.okta.com matches
        // but notokta.com does not, because the character before the suffix must be a dot.
        return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                                  host[host.size() - domain.size() - 1] == '.');
    };
    const Rules& r = rules();
    return std::regex_search(host, r.provider_host) || std::regex_search(path, r.sign_in_path) ||
           (std::regex_search(host, r.dialog_host) && std::regex_search(path, r.dialog_path)) ||
           std::any_of(kEnterpriseDomains.begin(), kEnterpriseDomains.end(), in_domain) ||
           std::regex_search(path, r.enterprise_path);
}

bool is_sign_in_popup(const Url& url, std::string_view name) {
    return std::find(kPopupNames.begin(), kPopupNames.end(), name) != kPopupNames.end() || is_sign_in_address(url);
}

}  // namespace kelo
