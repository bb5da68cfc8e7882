#include "app/config/kelo_config.h"

namespace kelo {

bool restores_last_url(const WindowConfig& window) {
    return window.restore_last_url && window.url_type == "web" && !window.incognito;
}

bool starts_to_tray(const KeloConfig& config) {
    return !config.windows.empty() && config.windows.front().start_to_tray && config.system_tray.current();
}

}  // namespace kelo
