#pragma once

#include <filesystem>

#include "util/error.h"

namespace kelo {

// Where the app keeps what signs a user in (cookies, site storage): readable by that user only.

// Creates `folder` (and missing parents) and leaves it 0700; refuses a link or a non-folder in its place.
Status make_private_folder(const std::filesystem::path& folder);

// Creates `file` 0600 when missing, narrows it to 0600 when present; refuses a link or a non-file.
Status make_private_file(const std::filesystem::path& file);

}  // namespace kelo
