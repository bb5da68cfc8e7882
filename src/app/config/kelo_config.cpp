/*
 * Settings derived from a parsed config, computed from several of its fields together.
 */
#include "app/config/kelo_config.h"

#include "util/url/url.h"

namespace kelo {

bool restores_last_url(const WindowConfig& window) {
    // Only web windows outside incognito restore the last address, even when restore_last_url is
    // true, which is its default.
    return window.restore_last_url && window.url_type == "web" && !window.incognito;
}

bool starts_to_tray(const KeloConfig& config) {
    // Only the first window counts, and only when the tray is enabled for the running platform.
    return !config.windows.empty() && config.windows.front().start_to_tray && config.system_tray.current();
}

std::optional<std::string> configured_proxy(const KeloConfig& config) {
    if (config.proxy_url.empty() || !Url::try_parse(config.proxy_url)) return std::nullopt;
    return config.proxy_url;
}

}  // namespace kelo
