#pragma once

#include <string>
#include <string_view>

namespace kelo::url_internal {

// UTS #46 ToASCII with the options the URL Standard gives it when not strict:
// no hyphen or DNS length checks, joiner and bidi checks on, nontransitional.
// `domain` is valid UTF-8. Returns false when the domain is not valid.
bool domain_to_ascii(std::string_view domain, std::string& out);

}  // namespace kelo::url_internal
