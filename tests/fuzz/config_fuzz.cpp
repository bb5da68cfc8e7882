// Any bytes as kelo.json: the parser answers with a configuration or a located error,
// and what it accepts serializes to JSON that it accepts again, unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/config/config_parser.h"
#include "app/config/window_config_json.h"

namespace {

std::string reparse_window(const std::string& window_json) {
    const std::string document =
        R"({"windows":[)" + window_json +
        R"(],"user_agent":{"macos":"","linux":"","windows":""},)"
        R"("system_tray":{"macos":false,"linux":false,"windows":false},"system_tray_path":"","proxy_url":""})";
    const auto parsed = kelo::parse_kelo_config(document);
    if (!parsed.ok()) std::abort();
    return kelo::window_config_json(parsed.value().windows.at(0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = kelo::parse_kelo_config(text);
    if (!parsed.ok()) {
        if (parsed.error().message.find(" at line ") == std::string::npos) std::abort();
        return 0;
    }
    for (const auto& window : parsed.value().windows) {
        const std::string json = kelo::window_config_json(window);
        if (reparse_window(json) != json) std::abort();
    }
    (void)kelo::parse_manifest(text);
    return 0;
}
