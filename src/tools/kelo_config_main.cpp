// kelo-config: checks a kelo.json the way the app reads it at start, and writes the files a
// desktop finds an installed app by.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "app/config/config_check.h"
#include "app/config/window_config_json.h"
#include "app/packaging/dbus_service.h"
#include "app/packaging/desktop_entry.h"
#include "app/packaging/metainfo.h"
#include "tools/kelo_config_stamp.h"
#include "tools/read_file.h"

namespace {

using kelo::read_file;

// Printed to standard error with exit status 2 for an unknown command or a wrong argument count.
constexpr const char* kUsage =
    "usage: kelo-config check FILE          exit 0 when the app accepts FILE, else print why and exit 1\n"
    "       kelo-config window-json FILE    print window.keloConfig for the first window of FILE\n"
    "       kelo-config check-manifest FILE exit 0 when FILE is a usable application manifest\n"
    "       kelo-config desktop-entry MANIFEST PROGRAM [CONFIG]\n"
    "                                       print the launcher entry of the app installed as PROGRAM; with its\n"
    "                                       kelo.json, one that launchers activate over the session bus\n"
    "       kelo-config dbus-service MANIFEST PROGRAM CONFIG\n"
    "                                       print the session bus's service file that starts the app, or\n"
    "                                       nothing when the bus cannot start it (an app of many instances,\n"
    "                                       or whose identifier is no bus name)\n"
    "       kelo-config metainfo MANIFEST FILE\n"
    "                                       print the AppStream metainfo of the app built from both\n"
    "       kelo-config stamp PROGRAM OUT --config FILE --manifest FILE [--inject FILE]... [--icon PNG]\n"
    "                         [--front-end DIR]\n"
    "                                       write to OUT the app made of the prebuilt PROGRAM and these inputs\n"
    "       kelo-config stamped PROGRAM ENTRY\n"
    "                                       print an entry (kelo.json, manifest.json, ...) of PROGRAM's stamp\n";

// The manifest at `path`, or the reason printed and nothing.
std::optional<kelo::Manifest> manifest_at(const char* path, int& status) {
    // Status 2 means the file could not be read, 1 that it was read but rejected; on success
    // status is left as it was.
    std::string text;
    if (!read_file(path, text)) {
        std::cerr << "kelo-config: cannot read " << path << '\n';
        status = 2;
        return std::nullopt;
    }
    auto parsed = kelo::parse_manifest(text);
    if (!parsed.ok()) {
        std::cerr << kelo::manifest_failure_line(parsed.error()) << '\n';
        status = 1;
        return std::nullopt;
    }
    return std::move(parsed).value();
}

// The kelo.json at `path`, or the reason printed and nothing.
std::optional<kelo::KeloConfig> config_at(const char* path, int& status) {
    std::string text;
    if (!read_file(path, text)) {
        std::cerr << "kelo-config: cannot read " << path << '\n';
        status = 2;
        return std::nullopt;
    }
    if (const auto problem = kelo::check_kelo_config(text)) {
        std::cerr << *problem << '\n';
        status = 1;
        return std::nullopt;
    }
    // Parses the same text that check_kelo_config accepted and takes its value.
    return kelo::parse_kelo_config(text).value();
}

// Prints the text as it is, adding no newline.
int print_or_fail(const kelo::Result<std::string>& text) {
    if (!text.ok()) {
        std::cerr << "kelo-config: " << text.error().message << '\n';
        return 1;
    }
    std::cout << text.value();
    return 0;
}

// `program` is the installed program's path, `config_path` the app's kelo.json (optional for an entry).
int packaging(const std::string& command, const char* manifest_path, const char* program, const char* config_path) {
    // Filled in by manifest_at or config_at when either fails.
    int status = 0;
    const auto manifest = manifest_at(manifest_path, status);
    if (!manifest) return status;
    std::optional<kelo::KeloConfig> config;
    // A config is read only when a path is given; if it cannot be read or is rejected, that status
    // is returned.
    if (config_path && !(config = config_at(config_path, status))) return status;
    if (command == "desktop-entry") {
        kelo::DesktopEntry entry = kelo::app_desktop_entry(*manifest, program);
        // Without a kelo.json the entry is never bus-activated.
        entry.dbus_activatable = config && kelo::activated_over_bus(*manifest, *config);
        return print_or_fail(kelo::desktop_entry_text(entry));
    }
    if (command == "dbus-service") {
        // `*config` is set here, since main passes a config path for dbus-service and for
        // metainfo.
        if (!kelo::activated_over_bus(*manifest, *config)) {
            // An identifier that is a bus name can only be refused for running many instances;
            // otherwise the identifier itself is the cause.
            std::cerr << "kelo-config: no service file: the bus cannot start " << manifest->identifier
                      << (kelo::is_bus_name(manifest->identifier) ? ", which runs as many instances"
                                                                  : ", whose identifier is no bus name")
                      << '\n';
            // Exits 0 with nothing on standard output, so a caller can treat empty output as no
            // service file.
            return 0;
        }
        return print_or_fail(kelo::dbus_service_text(*manifest, program));
    }
    // Only metainfo reaches here, given main's checks.
    std::cout << kelo::appstream_metainfo(*manifest, *config);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a command the empty string matches none, and the usage is printed.
    const std::string command = argc > 1 ? argv[1] : "";
    // The stamp commands check their own arguments.
    if (command == "stamp") return kelo::stamp_command(argc, argv);
    if (command == "stamped") return kelo::stamped_command(argc, argv);
    if (command == "desktop-entry" && (argc == 4 || argc == 5))
        return packaging(command, argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (command == "dbus-service" && argc == 5) return packaging(command, argv[2], argv[3], argv[4]);
    if (command == "metainfo" && argc == 4) return packaging(command, argv[2], nullptr, argv[3]);
    // Each command left takes exactly one FILE.
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    std::string text;
    if (command != "check" && command != "window-json" && command != "check-manifest") {
        std::cerr << kUsage;
        return 2;
    }
    if (command == "check-manifest") {
        int status = 0;
        // Returns the status manifest_at set: 2 unreadable, 1 rejected.
        return manifest_at(argv[2], status) ? 0 : status;
    }
    // check and window-json share reading and checking; check prints nothing when the file is
    // accepted.
    if (!read_file(argv[2], text)) {
        std::cerr << "kelo-config: cannot read " << argv[2] << '\n';
        return 2;
    }
    if (const auto problem = kelo::check_kelo_config(text)) {
        std::cerr << *problem << '\n';
        return 1;
    }
    if (command == "window-json") {
        const auto config = kelo::parse_kelo_config(text).value();
        // Only the first window's configuration is printed, followed by a newline.
        std::cout << kelo::window_config_json(config.windows.front()) << '\n';
    }
    return 0;
}
