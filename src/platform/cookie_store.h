#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "util/cookie.h"
#include "util/error.h"

namespace kelo::platform {

using CookiesDone = std::function<void(Result<std::vector<Cookie>>)>;

// The web context's cookie store, asked on the main thread; answers come there too.
void get_cookies_for_url(WebKitWebContext* context, const std::string& url, CookiesDone done);
void get_all_cookies(WebKitWebContext* context, CookiesDone done);

}  // namespace kelo::platform
