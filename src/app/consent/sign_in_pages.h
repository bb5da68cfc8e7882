#pragma once

#include <string_view>

#include "util/url/url.h"

namespace kelo {

// Sign-in pages (OAuth, SSO, identity providers) stay in the app, where the site's login state is: the
// page scripts keep such links in the window, and a page's sign-in popup opens as a popup with its opener.

bool is_sign_in_address(const Url& url);

// A popup by the name identity libraries give it, or at a sign-in address.
bool is_sign_in_popup(const Url& url, std::string_view name);

}  // namespace kelo
