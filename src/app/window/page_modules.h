#pragma once

#include <string_view>

namespace kelo {

// The page-script modules, numbered in installation order; their text is compiled in.
inline constexpr int kPageModuleCount = 11;
std::string_view page_module(int number);

}  // namespace kelo
