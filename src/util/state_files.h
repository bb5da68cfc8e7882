#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace kelo {

// The app's own small state files in its data folder, which other programs (or a crash) may have left in any
// shape: a reader takes only a regular file, never waits on one (a FIFO), and refuses more than `limit` bytes;
// a writer replaces the file whole or not at all, and never writes through a link planted in its place.

// The file's text; nothing when it does not exist.
Result<std::optional<std::string>> read_state_file(const std::filesystem::path& file, std::size_t limit);

// Writes a new file beside it (created new, so never through a link), flushes it to disk and renames it over
// the old one, creating the folder first. Old or new, never empty or half.
Status write_state_file(const std::filesystem::path& file, std::string_view text);

}  // namespace kelo
