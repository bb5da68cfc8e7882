#pragma once

#include <string>
#include <string_view>

#include "app/window/own_page.h"

namespace kelo {

// The document of a recorded page; its button leads to `retry_address`. Every text from outside is escaped.
std::string own_page_html(const OwnPage& page, std::string_view retry_address);

// What the engine is told about the document: it runs no script and loads nothing from elsewhere.
inline constexpr const char* kOwnPagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; form-action 'none'; base-uri 'none'";

}  // namespace kelo
