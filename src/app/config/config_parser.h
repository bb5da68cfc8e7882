#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "app/config/kelo_config.h"
#include "app/config/manifest.h"

namespace kelo {

// The reader's description of the first problem, with its line and column.
struct ConfigError {
    std::string description;
};

std::variant<KeloConfig, ConfigError> parse_kelo_config(std::string_view text);
std::variant<Manifest, ConfigError> parse_manifest(std::string_view text);

}  // namespace kelo
