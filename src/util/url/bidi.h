#pragma once

#include <string_view>

namespace kelo::url_internal {

enum class BidiClass : unsigned char { L, R, AL, AN, EN, ES, CS, ET, ON, BN, NSM, Other };

BidiClass bidi_class(char32_t c);

// UTS #46's CheckBidi over the labels of a domain (code points, dot-separated):
// when any label holds a right-to-left character or an Arabic digit, every
// label must satisfy the six rules of RFC 5893 section 2.
bool satisfies_bidi_rule(std::u32string_view domain);

}  // namespace kelo::url_internal
