#include "util/site.h"

#include <arpa/inet.h>
#include <libpsl.h>

#include <array>

namespace kelo {

namespace {

// The system's list when it is newer than the one built into libpsl.
const psl_ctx_t* suffix_list() {
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return list;
}

bool is_ip_address(std::string_view host) {
    std::array<unsigned char, 16> bytes{};
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string text(host);
    return inet_pton(AF_INET, text.c_str(), bytes.data()) == 1 || inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1;
}

}  // namespace

std::string registrable_domain(std::string_view host) {
    std::string lower(host);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower.empty() || is_ip_address(lower)) return lower;
    // The list has no rooted names: "example.com." is the site of "www.example.com." alone.
    const bool rooted = lower.ends_with('.');
    if (rooted) lower.pop_back();
    const char* domain = suffix_list() ? psl_registrable_domain(suffix_list(), lower.c_str()) : nullptr;
    std::string site = domain ? std::string(domain) : lower;
    return rooted ? site + "." : site;
}

bool same_site(const Url& a, const Url& b) {
    // The origin says which scheme and host count: a blob: address's are those of the URL inside it.
    const auto origin_a = Url::try_parse(a.origin());
    const auto origin_b = Url::try_parse(b.origin());
    if (!origin_a || !origin_b) return false;
    return origin_a->scheme() == origin_b->scheme() &&
           registrable_domain(origin_a->hostname()) == registrable_domain(origin_b->hostname());
}

}  // namespace kelo
