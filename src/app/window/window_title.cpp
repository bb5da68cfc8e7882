#include "app/window/window_title.h"

namespace kelo {

WindowTitle window_title(const WindowConfig& entry, const std::string& product_name, bool popup) {
    if (entry.title) return {*entry.title, false};
    return {product_name, !popup};
}

std::string followed_title(std::string_view page_title, const std::string& product_name) {
    // A title of nothing but white space names nothing either.
    if (page_title.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos) return product_name;
    return std::string(page_title);
}

}  // namespace kelo
