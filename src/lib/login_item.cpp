#include "lib/login_item.h"

#include <system_error>

#include "app/packaging/desktop_entry.h"
#include "util/log.h"
#include "util/state_files.h"
#include "util/user_dirs.h"

namespace kelo {

namespace {

// Far more than the entry the app writes.
constexpr std::size_t kLoginItemLimit = 64 * 1024;

}  // namespace

Result<std::filesystem::path> login_item_file(const Manifest& manifest) {
    const std::string& id = manifest.identifier;
    // The identifier names a file: it must stay one file in the autostart folder.
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos)
        return Error{"the identifier '" + id + "' cannot name a file"};
    auto config = user_config_dir();
    if (!config.ok()) return config.error();
    return config.value() / "autostart" / (id + ".desktop");
}

Status update_login_item(const Manifest& manifest, bool launch_at_login, const std::filesystem::path& program) {
    const auto file = login_item_file(manifest);
    if (!file.ok()) return file.status();
    if (!launch_at_login) {
        std::error_code error;
        std::filesystem::remove(file.value(), error);
        if (error) return Error{error.message()};
        return {};
    }
    DesktopEntry entry = app_desktop_entry(manifest, program.string());
    entry.autostart = true;
    const auto text = desktop_entry_text(entry);
    if (!text.ok()) return text.status();
    const auto existing = read_state_file(file.value(), kLoginItemLimit);
    if (existing.ok() && existing.value() == text.value()) return {};
    return write_state_file(file.value(), text.value());
}

void manage_login_item(const Manifest& manifest, bool launch_at_login) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        log_line("Failed to resolve the executable for its login item: " + error.message());
        return;
    }
    // Without a home there is no configuration folder to keep it in.
    if (!user_config_dir().ok()) return;
    if (auto updated = update_login_item(manifest, launch_at_login, program); !updated.ok())
        log_line("Failed to update the login item: " + updated.error().message);
}

}  // namespace kelo
