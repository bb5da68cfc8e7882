#pragma once

#include <string_view>

namespace kelo {

// The section reserved in this program for its stamp, as it is mapped with the program.
std::string_view stamp_section();

}  // namespace kelo
