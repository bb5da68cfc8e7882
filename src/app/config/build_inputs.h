#pragma once

#include <string_view>

namespace kelo {

// The documents compiled into this build.
std::string_view embedded_kelo_config();
std::string_view embedded_manifest();
// The files the build injects into every page, joined: scripts, and styles.
std::string_view embedded_injected_script();
std::string_view embedded_injected_style();
// The app's own image (PNG or SVG); empty when the manifest names none.
std::string_view embedded_app_icon();

}  // namespace kelo
