#pragma once

#include <string>
#include <utility>

namespace kelo::test {

// A window entry with every required key; `extra` holds further members (",\"k\":v,..."),
// and a required key named there replaces its default.
inline std::string window_entry(const std::string& extra = "", const std::string& url = "https://example.com/") {
    const std::pair<const char*, std::string> required[] = {
        {"url", "\"" + url + "\""}, {"hide_title_bar", "false"}, {"fullscreen", "false"}, {"maximize", "false"},
        {"width", "1440"}, {"height", "900"}, {"resizable", "true"}, {"url_type", "\"web\""},
        {"always_on_top", "false"}, {"dark_mode", "false"}, {"disabled_web_shortcuts", "false"},
        {"activation_shortcut", "\"\""}, {"hide_on_close", "true"}, {"incognito", "false"},
        {"enable_wasm", "false"}, {"start_to_tray", "false"},
    };
    std::string entry = "{";
    for (const auto& [key, value] : required) {
        if (extra.find("\"" + std::string(key) + "\":") != std::string::npos) continue;
        if (entry.size() > 1) entry += ',';
        entry += "\"" + std::string(key) + "\":" + value;
    }
    return entry + extra + "}";
}

// A document with every required key and nothing else.
// A required top-level key named in `top_extra` replaces its default.
inline std::string config_with_windows(const std::string& windows, const std::string& top_extra = "") {
    const std::pair<const char*, const char*> required[] = {
        {"user_agent", R"({"macos":"m","linux":"l","windows":"w"})"},
        {"system_tray", R"({"macos":false,"linux":true,"windows":true})"},
        {"system_tray_path", R"("")"},
        {"proxy_url", R"("")"},
    };
    std::string document = R"({"windows":[)" + windows + "]";
    for (const auto& [key, value] : required) {
        if (top_extra.find("\"" + std::string(key) + "\":") != std::string::npos) continue;
        document += ",\"" + std::string(key) + "\":" + value;
    }
    return document + top_extra + "}";
}

inline std::string minimal_config(const std::string& window_extra = "", const std::string& top_extra = "") {
    return config_with_windows(window_entry(window_extra), top_extra);
}

}  // namespace kelo::test
