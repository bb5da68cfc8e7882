// Any bytes as a page's bridge message: every call gets exactly one answer, and
// nothing the page sends can crash the app.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../unit/memory_shell.h"
#include "app/config/config_parser.h"
#include "app/invoke/command_bridge.h"

namespace {

struct World {
    kelo::test::MemoryShell shell;
    kelo::AppState state;
    kelo::PermissionList permissions;
    kelo::CommandBridge bridge{shell, state, permissions};

    World() {
        state.manifest.identifier = "org.example.fuzz";
        permissions.add({.capability = kelo::parse_capability(kelo::capability_document()).value()});
        shell.create_window({.label = "kelo"});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    // Colour calls would write to the data folder: keep them away from the user's.
    static const bool isolated = (setenv("XDG_DATA_HOME", "/tmp/kelo-fuzz-data", 1), true);
    (void)isolated;
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    // A download is a real transfer on a thread of its own, into the user's download folder: not for fuzzing.
    // Its arguments are read by the same record reader the notification command uses.
    if (const auto call = nlohmann::json::parse(message, nullptr, false);
        call.is_object() && call.contains("command") && call["command"] == "download_file")
        return 0;
    int answers = 0;
    world.bridge.handle("kelo", "kelo://localhost/index.html", message, [&](kelo::Result<nlohmann::json>) { ++answers; });
    world.shell.advance(std::chrono::milliseconds(10000));
    if (answers != 1) std::abort();
    world.shell.exit_status.reset();
    return 0;
}
