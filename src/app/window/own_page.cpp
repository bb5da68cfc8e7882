#include "app/window/own_page.h"

#include <algorithm>

namespace kelo {

namespace {

constexpr std::string_view kUnreachableHost = "unreachable";
constexpr std::string_view kStoppedHost = "stopped";
constexpr std::string_view kRetryHost = "retry";

std::string address_of(std::string_view host, std::string_view id) {
    return std::string(kOwnPageScheme) + "://" + std::string(host) + "/" + std::string(id);
}

// Ids are ours: lower-case hex, long enough that no site can guess one.
bool is_id(std::string_view text) {
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string own_page_address(OwnPageKind kind, std::string_view id) {
    // Any kind other than stopped maps to the unreachable host.
    return address_of(kind == OwnPageKind::stopped ? kStoppedHost : kUnreachableHost, id);
}

std::string own_page_retry_address(std::string_view id) { return address_of(kRetryHost, id); }

std::optional<OwnPageAddress> parse_own_page_address(std::string_view address) {
    const std::string prefix = std::string(kOwnPageScheme) + "://";
    // substr clips to the string's length, so an address shorter than the prefix simply compares
    // unequal.
    if (address.substr(0, prefix.size()) != prefix) return std::nullopt;
    address.remove_prefix(prefix.size());
    const auto slash = address.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = address.substr(0, slash);
    // Everything after the first slash is the id, so a further path segment or a query makes is_id
    // fail.
    const std::string_view id = address.substr(slash + 1);
    // An id of the wrong length or in upper-case hex is refused even when the host is valid.
    if (!is_id(id)) return std::nullopt;
    if (host == kRetryHost) return OwnPageAddress{OwnPageAddress::Role::retry, std::string(id)};
    if (host == kUnreachableHost || host == kStoppedHost) return OwnPageAddress{OwnPageAddress::Role::page, std::string(id)};
    return std::nullopt;
}

}  // namespace kelo
