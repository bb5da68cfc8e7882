#pragma once

#include <string>
#include <vector>

namespace kelo {

// The dictionaries to check spelling in, from the user's locales as the C library orders them
// ("de_DE.UTF-8@euro", "de_DE", "de", "C"): each language once, without its encoding or variant,
// most specific first. Nothing for the C locale alone, which names no language.
std::vector<std::string> spelling_languages(const std::vector<std::string>& locales);

}  // namespace kelo
