#pragma once

#include <string>

namespace kelo::test {

// A window entry with every required key; `extra` is spliced in as further members.
inline std::string window_entry(const std::string& extra = "", const std::string& url = "https://example.com/") {
    return R"({"url":")" + url + R"(","hide_title_bar":false,"fullscreen":false,)"
           R"("maximize":false,"width":1440,"height":900,"resizable":true,"url_type":"web",)"
           R"("always_on_top":false,"dark_mode":false,"disabled_web_shortcuts":false,)"
           R"("activation_shortcut":"","hide_on_close":true,"incognito":false,"enable_wasm":false,)"
           R"("start_to_tray":false)" + extra + "}";
}

// A document with every required key and nothing else.
inline std::string config_with_windows(const std::string& windows, const std::string& top_extra = "") {
    return R"({"windows":[)" + windows + R"(],)"
           R"("user_agent":{"macos":"m","linux":"l","windows":"w"},)"
           R"("system_tray":{"macos":false,"linux":true,"windows":true},)"
           R"("system_tray_path":"","proxy_url":"")" + top_extra + "}";
}

inline std::string minimal_config(const std::string& window_extra = "", const std::string& top_extra = "") {
    return config_with_windows(window_entry(window_extra), top_extra);
}

}  // namespace kelo::test
