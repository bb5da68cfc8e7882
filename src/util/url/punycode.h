#pragma once

#include <string>
#include <string_view>

namespace kelo::url_internal {

// RFC 3492 Punycode over code points (std::u32string), without the "xn--" prefix.
// Both fail (return false) on input they cannot represent.
bool punycode_decode(std::string_view input, std::u32string& out);
bool punycode_encode(std::u32string_view input, std::string& out);

}  // namespace kelo::url_internal
