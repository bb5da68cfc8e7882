#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

// What a page may ask the user for beyond itself.
enum class SitePermission {
    camera,
    microphone,
    screen,
    location,
    clipboard_read,
    pointer_lock,
    storage_access,
};

// One request as the user is asked it: who asks, for what, and for storage access the site it is embedded in.
struct PermissionAsk {
    std::string origin;  // "https://meet.example.com", or a bare domain where the engine gives no more
    std::vector<SitePermission> kinds;  // sorted, no repeats
    std::string within;  // storage access only: the top site's domain

    friend bool operator==(const PermissionAsk&, const PermissionAsk&) = default;
};

// Builds an ask with its kinds put in order.
PermissionAsk permission_ask(std::string origin, std::vector<SitePermission> kinds, std::string within = "");

// The name a permission goes by in the answers file.
std::string_view permission_key(SitePermission kind);
std::optional<SitePermission> permission_from_key(std::string_view key);

// The permission behind a name that navigator.permissions.query takes, for those the app answers.
std::optional<SitePermission> permission_from_query_name(std::string_view name);

// The origin as people read it: the host, with the port when it is not the scheme's own.
std::string origin_for_people(const std::string& origin);

// The prompt's sentence: "meet.example.com wants to use your camera and microphone".
std::string permission_question(const PermissionAsk& ask);

// What an answer covers, for the list of remembered answers: "camera", "cookies and data while on a.com".
std::string permission_description(SitePermission kind, const std::string& within);

}  // namespace kelo
