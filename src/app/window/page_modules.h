#pragma once

#include <span>
#include <string_view>

#include "app/config/kelo_config.h"

namespace kelo {

// One page-script module: the file src/page_scripts/<name>.js, compiled in, the frames it
// runs in, whether a window with this configuration installs it, and when.
struct PageModule {
    enum class Frames { all, top };
    // Parsed: a module whose work all waits for DOMContentLoaded is installed right after it, so a fresh
    // document's start parses only what the page's own scripts may meet.
    enum class When { document_start, parsed };

    std::string_view name;
    Frames frames;
    bool (*installed)(const WindowConfig& window);
    std::string_view (*source)();
    When when = When::document_start;
};

// Every module in the order windows install them: the one place that order is written. Those of every
// frame come first and run as one script; of the others, those of document start, then the others.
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
