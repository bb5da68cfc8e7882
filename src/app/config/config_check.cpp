/*
 * Turns parse failures of the two documents into the lines printed for them, and checks a kelo
 * config the way the app would at start.
 */
#include "app/config/config_check.h"

namespace kelo {

std::string config_failure_line(const Error& error) {
    return "Failed to parse kelo config: " + error.message;
}

std::string manifest_failure_line(const Error& error) {
    return "Failed to parse the application manifest: " + error.message;
}

std::optional<std::string> check_kelo_config(std::string_view text) {
    const auto parsed = parse_kelo_config(text);
    if (!parsed.ok()) return config_failure_line(parsed.error());
    // A config that parses but lists no windows is refused, because AppState::first_window reads
    // front() of this list.
    if (parsed.value().windows.empty()) return std::string(kNoWindowMessage);
    return std::nullopt;
}

}  // namespace kelo
