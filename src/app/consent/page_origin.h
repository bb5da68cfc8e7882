#pragma once

#include <optional>
#include <string>

#include "app/config/kelo_config.h"

namespace kelo {

// Where a page that is not of the app's own site comes from, for the window to show: a sign-in page, a page
// a popup was sent to, anything kept in the app looks like the app unless the window says where it is.
struct PageOrigin {
    std::string origin;  // scheme, host and port, as browsers show it
    bool secure = false;
};

// Nothing for a page of the configured site (the same registrable domain and scheme), for the app's own
// pages and for blank documents.
std::optional<PageOrigin> page_origin_to_show(const WindowConfig& entry, const std::string& address);

}  // namespace kelo
