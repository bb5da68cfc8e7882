#pragma once

#include <string>

#include "app/config/kelo_config.h"

namespace kelo {

// The compact form handed to pages as window.keloConfig: the 29 keys in declaration order.
std::string window_config_json(const WindowConfig& window);

}  // namespace kelo
