#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo {

// Pages of the app's own, shown in a window in place of a site: when the site cannot be reached, and when its
// page's process has stopped. They live under a scheme of their own, apart from the front-end's, so that the
// engine can keep every site from loading or framing them.
inline constexpr const char* kOwnPageScheme = "kelo-page";

enum class OwnPageKind { unreachable, stopped };

// Why a page could not be loaded, as far as the user can act on it.
enum class LoadFailure { name_not_resolved, refused, timed_out, unreachable, certificate, offline, other };

// Why a page's process ended, among those the user is shown.
enum class PageStop { crashed, out_of_memory };

struct OwnPage {
    OwnPageKind kind = OwnPageKind::unreachable;
    LoadFailure failure = LoadFailure::other;
    PageStop stop = PageStop::crashed;
    std::string address;         // the page the user wanted, which Retry and Reload load again
    std::string engine_message;  // the engine's own words, shown as a detail
    std::string app_name;
    std::optional<std::string> icon;  // a data: address of the app's icon, when one is known
};

// Where a recorded page is shown, and where its button leads; `id` names the record.
std::string own_page_address(OwnPageKind kind, std::string_view id);
std::string own_page_retry_address(std::string_view id);

struct OwnPageAddress {
    enum class Role { page, retry };
    Role role = Role::page;
    std::string id;
};

// What an address of the own scheme asks for; nothing for any other address, or for an id not of our making.
std::optional<OwnPageAddress> parse_own_page_address(std::string_view address);

}  // namespace kelo
