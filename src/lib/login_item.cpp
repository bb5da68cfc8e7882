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

// A file the app wrote: marked, or, from a version before the mark, exactly the text it wrote for this program.
// Desktop tweak tools and session settings write files of the same name, which are the user's.
bool is_own_login_item(const Manifest& manifest, const std::filesystem::path& program, const std::string& text) {
    if (desktop_entry_boolean(text, kManagedKey) == true) return true;
    const auto unmarked = desktop_entry_text(app_desktop_entry(manifest, program.string()));
    return unmarked.ok() && text == unmarked.value() + "X-GNOME-Autostart-enabled=true\n";
}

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
    const auto existing = read_state_file(file.value(), kLoginItemLimit);
    // What is there cannot be read, so it cannot be known to be the app's.
    if (!existing.ok()) return Error{"cannot read " + file.value().string() + ": " + existing.error().message};
    const std::optional<std::string>& current = existing.value();
    if (current && !is_own_login_item(manifest, program, *current)) return {};
    if (!launch_at_login) {
        if (!current) return {};
        std::error_code error;
        std::filesystem::remove(file.value(), error);
        if (error) return Error{error.message()};
        return {};
    }
    DesktopEntry entry = app_desktop_entry(manifest, program.string());
    // Turned off in the session's settings, it stays off.
    entry.autostart = Autostart{
        .enabled = !current || desktop_entry_boolean(*current, "X-GNOME-Autostart-enabled") != false,
        .hidden = current && desktop_entry_boolean(*current, "Hidden") == true,
    };
    const auto text = desktop_entry_text(entry);
    if (!text.ok()) return text.status();
    if (current == text.value()) return {};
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
