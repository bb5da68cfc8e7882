#include "app/config/config_check.h"

namespace kelo {

std::string config_failure_line(const ConfigError& error) {
    return "Failed to parse kelo config: " + error.description;
}

std::string manifest_failure_line(const ConfigError& error) {
    return "Failed to parse the application manifest: " + error.description;
}

std::optional<std::string> check_kelo_config(std::string_view text) {
    const auto parsed = parse_kelo_config(text);
    if (const auto* error = std::get_if<ConfigError>(&parsed)) return config_failure_line(*error);
    if (std::get<KeloConfig>(parsed).windows.empty()) return std::string(kNoWindowMessage);
    return std::nullopt;
}

}  // namespace kelo
