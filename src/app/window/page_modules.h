#pragma once

#include <span>
#include <string_view>

#include "app/config/kelo_config.h"

namespace kelo {

// One page-script module: the file src/page_scripts/<name>.js, compiled in, the frames it
// runs in, and whether a window with this configuration installs it.
struct PageModule {
    enum class Frames { all, top };

    std::string_view name;
    Frames frames;
    bool (*installed)(const WindowConfig& window);
    std::string_view (*source)();
};

// Every module in the order windows install them, at document start: the one place that order is written.
std::span<const PageModule> page_modules();
// The source of the module called `name`; empty when there is none.
std::string_view page_module(std::string_view name);

// The bridge: the page's side in the main world, the relay in the app's own world.
std::string_view bridge_shim();
std::string_view bridge_relay();
inline constexpr const char* kBridgeWorld = "kelo";
// The name the relay posts to: window.webkit.messageHandlers.kelo.
inline constexpr const char* kBridgeHandler = "kelo";

}  // namespace kelo
