#pragma once

namespace kelo::url_internal {

// UTS #46 data changed after Unicode 14.0, the version of libidn2 2.3.3's
// tables; these give the newer answers where they differ.
bool is_newly_ignored(char32_t c);
char32_t newer_mapping(char32_t c);  // `c` itself when its mapping did not change
bool is_new_ideograph(char32_t c);   // valid now, unknown to libidn2

}  // namespace kelo::url_internal
