#pragma once

#include <filesystem>

#include "util/error.h"

namespace kelo {

// The XDG base folders, as GLib resolves them: the variable when it holds an
// absolute path, else the fallback under HOME.
Result<std::filesystem::path> user_config_dir();
Result<std::filesystem::path> user_data_dir();
Result<std::filesystem::path> user_cache_dir();

Result<std::filesystem::path> user_home_dir();
// XDG_DOWNLOAD_DIR of the user's user-dirs.dirs, else ~/Downloads.
Result<std::filesystem::path> user_download_dir();

}  // namespace kelo
