#pragma once

#include <string_view>

namespace kelo {

// The documents compiled into this build.
std::string_view embedded_kelo_config();
std::string_view embedded_manifest();

}  // namespace kelo
