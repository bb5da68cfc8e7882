#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace kelo::platform {

// A page's call: its message, and where its answer (JSON text) goes, from any thread.
using BridgeCall = std::function<void(const std::string& message, std::function<void(const std::string&)> answer)>;

// Hears the app's script world in every page of `content` and hands each message to `call`; a call left
// unanswered still settles the page's promise.
void listen_to_bridge(WebKitUserContentManager* content, const BridgeCall& call);

}  // namespace kelo::platform
