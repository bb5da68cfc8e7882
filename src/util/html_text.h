#pragma once

#include <string>
#include <string_view>

namespace kelo {

// Text as it must appear in HTML, in an element or a quoted attribute alike; ill-formed UTF-8 repaired.
std::string escape_html(std::string_view text);

// At most `limit` code points of valid UTF-8, with an ellipsis where it was cut.
std::string shortened(std::string_view text, std::size_t limit);

}  // namespace kelo
