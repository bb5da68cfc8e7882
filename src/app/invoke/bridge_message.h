#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kelo {

// How deep a bridge message may nest before its deeper parts are cut off. Commands read two
// levels at most; a cut value keeps its kind (array or object), so every answer stays the same.
constexpr int kBridgeMessageDepth = 64;

// A message as a page's script writes it, read without exceptions: discarded when it is not
// JSON. A lone surrogate escape (which script strings may hold) reads as U+FFFD, and whatever
// lies deeper than kBridgeMessageDepth is emptied, so no later step recurses without bound.
nlohmann::json read_bridge_message(std::string_view text);

// `text` with every "\uXXXX" escape of an unpaired surrogate inside a string written "\ufffd".
std::string repair_surrogate_escapes(std::string_view text);

}  // namespace kelo
