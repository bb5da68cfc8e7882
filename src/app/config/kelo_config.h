#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelo {

// One value per desktop platform; the running one is `linux`.
template <class T>
struct PlatformSpecific {
    T macos{};
    T linux{};
    T windows{};

    const T& current() const { return linux; }
};

struct WindowConfig {
    std::string url;
    bool hide_title_bar = false;
    bool transparent_title_bar = false;
    bool hide_window_decorations = false;
    bool fullscreen = false;
    bool maximize = false;
    double width = 0;
    double height = 0;
    bool resizable = false;
    std::string url_type;
    bool always_on_top = false;
    bool dark_mode = false;
    bool disabled_web_shortcuts = false;
    std::string activation_shortcut;
    bool hide_on_close = false;
    bool incognito = false;
    bool restore_last_url = true;
    bool password_autosave = false;
    std::optional<std::string> title;
    bool enable_wasm = false;
    bool new_window = false;
    bool start_to_tray = false;
    bool force_internal_navigation = false;
    std::string internal_url_regex;
    bool enable_find = false;
    std::uint32_t zoom = 100;
    double min_width = 0;
    double min_height = 0;
    bool ignore_certificate_errors = false;
};

struct KeloConfig {
    std::vector<WindowConfig> windows;
    PlatformSpecific<std::string> user_agent;
    PlatformSpecific<bool> system_tray;
    std::string system_tray_path;
    std::string proxy_url;
    std::string download_dir;
    bool basic_auth = false;
    bool multi_instance = false;
    bool multi_window = false;
    bool launch_at_login = false;
    // Never read from the document.
    std::optional<std::string> extra_init_script;
    bool use_bundle_identity = false;
};

// The last visited address is reopened at start.
bool restores_last_url(const WindowConfig& window);
// The main window starts hidden, waiting for the tray.
bool starts_to_tray(const KeloConfig& config);
// The proxy the pages and everything fetched for them go through: `proxy_url`, unless it is
// empty or does not parse (ignored without a message).
std::optional<std::string> configured_proxy(const KeloConfig& config);

}  // namespace kelo
