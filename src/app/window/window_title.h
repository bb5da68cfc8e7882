#pragma once

#include <string>
#include <string_view>

#include "app/config/kelo_config.h"

namespace kelo {

// What a window's title bar and task bar show. A configured title stays; without one the
// window follows its page's title, showing the product name until the page has one. Popups
// are named by the core after their host and follow nothing.
struct WindowTitle {
    std::string text;
    bool follows_page = false;
};

WindowTitle window_title(const WindowConfig& entry, const std::string& product_name, bool popup);

// The title of a window that follows its page, once the page's title is `page_title`.
std::string followed_title(std::string_view page_title, const std::string& product_name);

}  // namespace kelo
