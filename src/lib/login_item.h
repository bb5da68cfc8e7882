#pragma once

#include <filesystem>

#include "app/config/manifest.h"
#include "util/error.h"

namespace kelo {

// The login item is an XDG autostart entry named after the identifier, under the user's
// configuration folder.
Result<std::filesystem::path> login_item_file(const Manifest& manifest);

// Writes the entry starting `program` when `launch_at_login` is set and the file does not
// already say exactly that; removes it otherwise.
Status update_login_item(const Manifest& manifest, bool launch_at_login, const std::filesystem::path& program);

// The start-up step: the running program as the entry's command; failures are printed and
// start-up goes on.
void manage_login_item(const Manifest& manifest, bool launch_at_login);

}  // namespace kelo
