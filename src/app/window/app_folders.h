#pragma once

#include <filesystem>

#include "app/config/kelo_config.h"
#include "app/config/manifest.h"
#include "util/error.h"

namespace kelo {

// The application data folder: the user's data folder joined with the identifier.
Result<std::filesystem::path> app_data_folder(const Manifest& manifest);

// The per-application folder under the user's configuration folder, created when missing.
Result<std::filesystem::path> ensure_app_config_folder(const Manifest& manifest, const KeloConfig& config);

}  // namespace kelo
