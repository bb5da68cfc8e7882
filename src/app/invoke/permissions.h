#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/kelo_config.h"
#include "util/error.h"

namespace kelo {

// Who may call what: web-view label patterns and the permissions they are granted.
struct Capability {
    std::string identifier;
    std::string description;
    std::vector<std::string> webviews;
    std::vector<std::string> permissions;
};

// The compiled-in capability document.
std::string_view capability_document();
Result<Capability> parse_capability(std::string_view text);

// "scheme://host[:port]/*", ":" in the host escaped as "\:".
struct OriginPattern {
    std::string scheme;
    std::string host;
    std::optional<std::uint16_t> port;  // absent: the scheme's default

    static Result<OriginPattern> parse(std::string_view text);
    bool matches(std::string_view url) const;
};

struct Grant {
    Capability capability;
    bool own_content = true;               // the app's pages at kelo://localhost/
    std::vector<OriginPattern> origins;    // and pages of these origins
};

// The permission identifier a command needs; empty for a command nobody may call.
std::string permission_for(std::string_view command);

class PermissionList {
public:
    void add(Grant grant) { grants_.push_back(std::move(grant)); }
    // Whether a page at `page_url`, in the web view `label`, may use `permission`.
    bool allows(std::string_view label, std::string_view page_url, std::string_view permission) const;

private:
    std::vector<Grant> grants_;
};

// The remote patterns of every "web" window entry, in order, without repeats.
Result<std::vector<std::string>> configured_origin_patterns(const KeloConfig& config);

// Lets the configured site's own pages call the commands; an error stops start-up.
Status grant_configured_origins(PermissionList& permissions, const KeloConfig& config);

}  // namespace kelo
