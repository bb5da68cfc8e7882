#pragma once

#include <filesystem>

#include "app/config/manifest.h"
#include "util/error.h"

namespace kelo {

// The login item is an XDG autostart entry named after the identifier, under the user's
// configuration folder.
Result<std::filesystem::path> login_item_file(const Manifest& manifest);

// Keeps the app's own entry (marked with X-Kelo-Managed=true) starting `program` while
// `launch_at_login` is set, writing it when missing or when its text differs, and removes it
// otherwise. An entry the user turned off (Hidden=true, X-GNOME-Autostart-enabled=false) stays
// off. A file of that name the app did not write is the user's: never changed, never removed.
Status update_login_item(const Manifest& manifest, bool launch_at_login, const std::filesystem::path& program);

// The start-up step: the running program as the entry's command; failures are printed and
// start-up goes on.
void manage_login_item(const Manifest& manifest, bool launch_at_login);

}  // namespace kelo
