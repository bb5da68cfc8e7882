#pragma once

#include <string_view>

#include "app/config/kelo_config.h"
#include "app/config/manifest.h"
#include "util/error.h"

namespace kelo {

// An error is the reader's description of the first problem, with its line and column.
Result<KeloConfig> parse_kelo_config(std::string_view text);
Result<Manifest> parse_manifest(std::string_view text);

}  // namespace kelo
