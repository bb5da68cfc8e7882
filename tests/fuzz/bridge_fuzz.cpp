// Any bytes as a page's bridge message, from any window and page: every call gets exactly one answer, and
// nothing a page sends can crash the app.
// Run it without a network (scripts/fuzz does): downloads reach only the server here, on
// 127.0.0.1:8749, and their files go to a folder of the run's own.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

#include "../unit/http_test_server.h"
#include "../unit/memory_shell.h"
#include "app/config/config_parser.h"
#include "app/invoke/command_bridge.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDownloads = "/tmp/kelo-fuzz-downloads";

kelo::test::HttpTestServer::Response serve(const kelo::test::HttpTestServer::Request& request) {
    using Server = kelo::test::HttpTestServer;
    if (request.path.starts_with("/redirect")) return Server::redirect(302, "/file.txt");
    if (request.path.starts_with("/missing")) return {"HTTP/1.1 404 Not Found\r\nContent-Length: 0", ""};
    auto response = Server::ok(std::string(2048, 'x'));
    response.cut = request.path.starts_with("/cut");
    return response;
}

struct World {
    kelo::test::HttpTestServer server{serve, 8749};
    kelo::test::MemoryShell shell;
    kelo::AppState state;
    kelo::PermissionList permissions;
    // A stalled transfer would hold up the run; the app waits minutes.
    kelo::CommandBridge bridge{shell, state, permissions, {.stall = std::chrono::seconds(2)}};

    World() {
        state.manifest.identifier = "org.example.fuzz";
        state.config.download_dir = kDownloads.string();
        state.config.windows.push_back({.url = "https://example.com/", .url_type = "web"});
        permissions.add({.capability = kelo::parse_capability(kelo::capability_document()).value()});
        if (!kelo::grant_configured_origins(permissions, state.config).ok()) std::abort();
        for (const char* label : {"kelo", "kelo-3", "viewer"}) (void)shell.create_window({.label = label});
        // The plain route, which fetches page icons, behind a server that reads markup.
        shell.notification_server = kelo::NotificationServer{.clicks = false, .body_markup = true};
        bridge.notifications().install();
        shell.advance();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Colour calls would write to the data folder, icons to the cache: keep them away from the user's.
    static const bool isolated = (setenv("XDG_DATA_HOME", "/tmp/kelo-fuzz-data", 1),
                                  setenv("XDG_CACHE_HOME", "/tmp/kelo-fuzz-cache", 1), true);
    (void)isolated;
    // Never destroyed, as in the app: its download and icon threads live as long as the process,
    // and the TLS library's own clean-up at exit must not find them half gone.
    static World& world = *new World;
    // The first byte picks who calls and from which page, so the permission check is fuzzed too.
    static constexpr const char* kLabels[] = {"kelo", "kelo-3", "viewer", ""};
    static constexpr const char* kPages[] = {"kelo://localhost/index.html", "https://example.com/inbox",
                                             "https://evil.example/", "about:blank"};
    if (size == 0) return 0;
    const char* label = kLabels[data[0] & 3];
    const char* page = kPages[(data[0] >> 2) & 3];
    const std::string_view message(reinterpret_cast<const char*>(data) + 1, size - 1);
    int answers = 0;
    world.bridge.handle(label, page, message, [&](kelo::Result<nlohmann::json>) { ++answers; });
    // A download answers from its worker, which asks the main thread meanwhile: run it until then.
    for (int i = 0; i < 8000 && answers == 0; ++i) {
        world.shell.advance(std::chrono::milliseconds(10000));
        if (answers == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    world.shell.advance(std::chrono::milliseconds(10000));
    if (answers != 1) std::abort();
    world.shell.exit_status.reset();
    std::error_code ignored;
    fs::remove_all(kDownloads, ignored);
    return 0;
}
