#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace kelo {

// The folder downloads go to, from the `download_dir` setting: empty for the user's
// download folder, "~" or "~/..." under home, else an absolute path. Created if missing;
// resolved again on every use.
Result<std::filesystem::path> get_download_dir(const std::string& download_dir);

// One file-name component from whatever name a page or server proposes, for both the app's own
// downloads and the web view's: its last non-blank piece between slashes or backslashes, trimmed,
// without leading dots (no hidden files, no ~/.bashrc), and at most 244 bytes (a name holds 255,
// and the web engine first writes name.wkdownload), a longer one cut short at the end of its stem,
// between two characters, so that its extension stays; "download" when nothing usable is left.
std::string sanitize_download_filename(std::string_view name);

// The first of path, stem-1.ext, stem-2.ext, ... that names no existing entry and is not
// `reserved`. A name the counter would make longer than 244 bytes loses the end of its stem to it,
// as sanitize_download_filename cuts one; an extension too long to leave room gets the counter
// after it. The caller still creates the file with create-new semantics: another writer may
// take the name meanwhile. A path with a NUL, which no file can have, comes back unchanged.
std::filesystem::path check_file_or_append(const std::filesystem::path& path,
                                           const std::function<bool(const std::filesystem::path&)>& reserved = {});

// True for a path the file system can name as written: no NUL inside.
bool is_nameable_path(const std::filesystem::path& path);

}  // namespace kelo
