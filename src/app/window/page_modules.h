#pragma once

#include <string_view>

namespace kelo {

// The page-script modules, numbered in installation order; their text is compiled in.
inline constexpr int kPageModuleCount = 11;
std::string_view page_module(int number);

// The bridge: the page's side in the main world, the relay in the app's own world.
std::string_view bridge_shim();
std::string_view bridge_relay();
inline constexpr const char* kBridgeWorld = "kelo";
// The name the relay posts to: window.webkit.messageHandlers.kelo.
inline constexpr const char* kBridgeHandler = "kelo";

}  // namespace kelo
