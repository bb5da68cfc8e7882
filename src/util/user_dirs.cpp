#include "util/user_dirs.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace kelo {

namespace {

Result<std::filesystem::path> home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return std::filesystem::path(entry->pw_dir);
    return Error{"the home folder is unknown (HOME is not set)"};
}

Result<std::filesystem::path> xdg_dir(const char* variable, const char* fallback_under_home) {
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path path(value);
        if (path.is_absolute()) return path;
    }
    auto home = home_dir();
    if (auto* path = std::get_if<std::filesystem::path>(&home)) return *path / fallback_under_home;
    return home;
}

}  // namespace

Result<std::filesystem::path> user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
Result<std::filesystem::path> user_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }
Result<std::filesystem::path> user_cache_dir() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }

}  // namespace kelo
