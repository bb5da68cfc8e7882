#pragma once

#include <filesystem>

#include "util/error.h"

namespace kelo {

// The XDG base folders, as GLib resolves them: the variable when it holds an
// absolute path, else the fallback under HOME.
Result<std::filesystem::path> user_config_dir();
Result<std::filesystem::path> user_data_dir();
Result<std::filesystem::path> user_cache_dir();

}  // namespace kelo
