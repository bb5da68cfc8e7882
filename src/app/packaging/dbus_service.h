#pragma once

#include <string>
#include <string_view>

#include "app/config/kelo_config.h"
#include "app/config/manifest.h"
#include "util/error.h"

namespace kelo {

// Whether `id` can be the app's name on the session bus, as GApplication asks of its identifier: two or
// more elements of letters, digits, _ and -, none starting with a digit, 255 characters at most.
bool is_bus_name(std::string_view id);

// Whether launchers start and raise the app over the session bus (its entry's DBusActivatable): only a
// single instance holds its identifier as a bus name.
bool activated_over_bus(const Manifest& manifest, const KeloConfig& config);

// The session bus's service file that starts the app installed as `program` for a launcher's activation;
// an error when the identifier is no bus name or the path cannot be written on the Exec line.
Result<std::string> dbus_service_text(const Manifest& manifest, std::string_view program);

}  // namespace kelo
