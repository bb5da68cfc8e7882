/*
 * Resolves the user's home, XDG base folders and download folder on a POSIX system. find_home_dir
 * prefers a nonempty HOME and falls back to the password entry for the real user id. xdg_dir takes
 * the named variable only when it holds an absolute path; otherwise it joins the fallback onto the
 * home folder. The download folder comes from XDG_DOWNLOAD_DIR in user-dirs.dirs inside the config
 * folder, else Downloads under home.
 */
#include "util/user_dirs.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace kelo {

namespace {

Result<std::filesystem::path> find_home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return std::filesystem::path(entry->pw_dir);
    return Error{"the home folder is unknown (HOME is not set)"};
}

Result<std::filesystem::path> xdg_dir(const char* variable, const char* fallback_under_home) {
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path path(value);
        // A relative value is ignored rather than resolved, and falls through to the home
        // fallback.
        if (path.is_absolute()) return path;
    }
    auto home = find_home_dir();
    if (home.ok()) return home.value() / fallback_under_home;
    return home;
}

// A line of user-dirs.dirs: XDG_DOWNLOAD_DIR="$HOME/Downloads" or an absolute path.
std::optional<std::filesystem::path> configured_download_dir(const std::filesystem::path& home) {
    const auto config = xdg_dir("XDG_CONFIG_HOME", ".config");
    if (!config.ok()) return std::nullopt;
    // A missing or unreadable file leaves the stream failed, so the loop reads nothing and the
    // function returns nullopt.
    std::ifstream file(config.value() / "user-dirs.dirs");
    const std::string key = "XDG_DOWNLOAD_DIR=\"";
    for (std::string line; std::getline(file, line);) {
        // Only a line of the form KEY="..." counts, and its last character must be the closing
        // quote.
        if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        std::filesystem::path path;
        // Only a leading $HOME is expanded, and only when the rest is empty or starts with '/'.
        // "$HOME/Downloads" becomes home/Downloads, while "$HOMEX" is skipped.
        if (value.starts_with("$HOME")) {
            value.erase(0, 5);
            if (!value.empty() && value.front() != '/') continue;
            path = home / std::filesystem::path(value).relative_path();
        } else if (value.starts_with('/')) {
            path = value;
        } else {
            continue;
        }
        // The home folder itself means the folder is turned off.
        if (path.lexically_normal() == home.lexically_normal() ||
            path.lexically_normal() == (home / "").lexically_normal())
            return std::nullopt;
        // The first usable line wins, and later lines are not read.
        return path;
    }
    return std::nullopt;
}

}  // namespace

Result<std::filesystem::path> user_home_dir() { return find_home_dir(); }

Result<std::filesystem::path> user_download_dir() {
    auto home = find_home_dir();
    if (!home.ok()) return home;
    if (auto configured = configured_download_dir(home.value())) return *configured;
    return home.value() / "Downloads";
}

Result<std::filesystem::path> user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
Result<std::filesystem::path> user_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }
Result<std::filesystem::path> user_cache_dir() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }

}  // namespace kelo
