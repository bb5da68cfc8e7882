#include "app/invoke/permissions.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "app/window/window_builder.h"
#include "util/url/url.h"

namespace kelo {

std::string_view capability_json();  // generated from capability.json

namespace {

// Shell-style '*' globbing, as web-view label patterns use it.
bool glob_matches(std::string_view pattern, std::string_view text) {
    // Backtracking match: `star` is the last '*' seen and `resume` the text position it stood
    // against; on a mismatch the star swallows one more character. Example: "a*c" against "abc"
    // fails 'c' against 'b', retries at 'c' and matches.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p, ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool is_own_content(const Url& url) {
    return url.scheme() == kLocalContentScheme && url.hostname() == "localhost";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return std::nullopt;
}

}  // namespace

std::string_view capability_document() { return capability_json(); }

Result<Capability> parse_capability(std::string_view text) {
    // Parsing without exceptions yields a discarded value on bad JSON, which fails the object
    // test.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object()) return Error{"the capability document is not a JSON object"};
    Capability capability;
    try {
        // at() throws on a missing key and get() on a wrong type; description may be absent and
        // defaults to "", and all these errors are caught below.
        capability.identifier = document.at("identifier").get<std::string>();
        capability.description = document.value("description", "");
        capability.webviews = document.at("webviews").get<std::vector<std::string>>();
        capability.permissions = document.at("permissions").get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception& error) {
        return Error{std::string("invalid capability document: ") + error.what()};
    }
    return capability;
}

Result<OriginPattern> OriginPattern::parse(std::string_view text) {
    const auto separator = text.find("://");
    if (separator == std::string_view::npos || separator == 0) return Error{"URL pattern has no scheme: " + std::string(text)};
    OriginPattern pattern;
    pattern.scheme = std::string(text.substr(0, separator));
    std::string_view rest = text.substr(separator + 3);
    // The host runs to the first unescaped ':' or '/'.
    std::size_t at = 0;
    for (; at < rest.size() && rest[at] != '/' && rest[at] != ':'; ++at) {
        // The escaped character is kept; a backslash at the very end is kept as itself.
        if (rest[at] == '\\' && at + 1 < rest.size()) ++at;
        pattern.host += rest[at];
    }
    if (pattern.host.empty()) return Error{"URL pattern has no host: " + std::string(text)};
    rest.remove_prefix(at);
    if (!rest.empty() && rest.front() == ':') {
        const auto slash = rest.find('/');
        const std::string_view digits = rest.substr(1, slash == std::string_view::npos ? rest.npos : slash - 1);
        std::uint16_t port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return Error{"URL pattern has an invalid port: " + std::string(text)};
        pattern.port = port;
        rest.remove_prefix(1 + digits.size());
    }
    // Only the wildcard path is accepted, so patterns never narrow to a path.
    if (rest != "/*") return Error{"URL pattern must end in /*: " + std::string(text)};
    return pattern;
}

bool OriginPattern::matches(std::string_view address) const {
    const auto url = Url::try_parse(address);
    if (!url || url->scheme() != scheme || url->hostname() != host) return false;
    const auto want = port ? port : default_port(scheme);
    const auto have = url->port_number() ? url->port_number() : default_port(url->scheme());
    return want == have;
}

std::string permission_for(std::string_view command) {
    static constexpr std::pair<std::string_view, std::string_view> bridge_operations[] = {
        {"shell:open", "shell:allow-open"},
        {"window:theme", "core:window:allow-theme"},
        {"window:start_dragging", "core:window:allow-start-dragging"},
        {"window:toggle_maximize", "core:window:allow-toggle-maximize"},
        {"window:is_fullscreen", "core:window:allow-is-fullscreen"},
        {"window:set_fullscreen", "core:window:allow-set-fullscreen"},
        {"window:set_resizable", "core:window:allow-set-resizable"},
        {"window:maximize", "core:window:allow-maximize"},
        {"window:minimize", "core:window:allow-minimize"},
        {"window:close", "core:window:allow-close"},
        {"webview:print", "core:webview:allow-print"},
    };
    // Table entries come first; anything else is derived from the command name.
    for (const auto& [operation, permission] : bridge_operations)
        if (operation == command) return std::string(permission);
    // Any other character gives an empty string, which allows() always rejects.
    if (command.empty() || command.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string_view::npos)
        return {};
    std::string permission = "allow-" + std::string(command);
    // Offset 6 skips "allow-"; "get_version" becomes "allow-get-version".
    std::replace(permission.begin() + 6, permission.end(), '_', '-');
    return permission;
}

bool PermissionList::allows(std::string_view label, std::string_view page_url, std::string_view permission) const {
    // Empty permissions and unparsable page addresses are refused before any grant is tried.
    if (permission.empty()) return false;
    const auto url = Url::try_parse(page_url);
    if (!url) return false;
    return std::any_of(grants_.begin(), grants_.end(), [&](const Grant& grant) {
        const auto& webviews = grant.capability.webviews;
        const auto& permissions = grant.capability.permissions;
        const bool label_fits = std::any_of(webviews.begin(), webviews.end(),
                                            [&](const std::string& pattern) { return glob_matches(pattern, label); });
        const bool origin_fits =
            (grant.own_content && is_own_content(*url)) ||
            std::any_of(grant.origins.begin(), grant.origins.end(),
                        [&](const OriginPattern& origin) { return origin.matches(page_url); });
        return label_fits && origin_fits &&
               std::find(permissions.begin(), permissions.end(), permission) != permissions.end();
    });
}

Result<std::vector<std::string>> configured_origin_patterns(const KeloConfig& config) {
    std::vector<std::string> patterns;
    for (const WindowConfig& entry : config.windows) {
        if (entry.url_type != "web") continue;
        auto parsed = Url::parse(entry.url);
        if (!parsed.ok()) return parsed.error();
        const Url& url = parsed.value();
        if (url.hostname().empty()) return Error{"Remote IPC requires a hostname"};
        const std::string host = url.hostname();
        // Glob and escape characters are refused so the pattern stays a literal origin.
        if ((url.scheme() != "http" && url.scheme() != "https") || host.find_first_of("*?(){}\\") != std::string::npos)
            return Error{"Remote IPC requires a literal HTTP or HTTPS origin"};
        std::string escaped;
        // Each ':' becomes "\:" so OriginPattern::parse keeps it in the host instead of reading a
        // port.
        for (const char c : host) escaped += c == ':' ? std::string("\\:") : std::string(1, c);
        // Only an explicit port is written; matches supplies the default otherwise.
        const std::string port = url.port_number() ? ":" + std::to_string(*url.port_number()) : "";
        std::string pattern = url.scheme() + "://" + escaped + port + "/*";
        // Round-tripped through the parser before use; duplicate origins are kept once.
        if (auto checked = OriginPattern::parse(pattern); !checked.ok()) return checked.error();
        if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) patterns.push_back(pattern);
    }
    return patterns;
}

Status grant_configured_origins(PermissionList& permissions, const KeloConfig& config) {
    auto patterns = configured_origin_patterns(config);
    if (!patterns.ok()) return patterns.status();
    const auto& texts = patterns.value();
    // With no web windows nothing is granted and the capability is not even parsed.
    if (texts.empty()) return {};
    auto capability = parse_capability(capability_document());
    if (!capability.ok()) return capability.status();
    Grant grant{.capability = capability.value(), .own_content = false};
    grant.capability.identifier = "kelo-configured-origins";
    // Each text already parsed once above, so value() gets a pattern; all origins share this
    // single grant.
    for (const std::string& text : texts) grant.origins.push_back(OriginPattern::parse(text).value());
    permissions.add(std::move(grant));
    return {};
}

}  // namespace kelo
