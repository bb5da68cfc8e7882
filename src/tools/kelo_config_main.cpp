// kelo-config: checks a kelo.json the way the app reads it at start.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/config/config_check.h"
#include "app/config/window_config_json.h"

namespace {

constexpr const char* kUsage =
    "usage: kelo-config check FILE          exit 0 when the app accepts FILE, else print why and exit 1\n"
    "       kelo-config window-json FILE    print window.keloConfig for the first window of FILE\n"
    "       kelo-config check-manifest FILE exit 0 when FILE is a usable application manifest\n";

bool read_file(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = argv[1];
    std::string text;
    if (command != "check" && command != "window-json" && command != "check-manifest") {
        std::cerr << kUsage;
        return 2;
    }
    if (!read_file(argv[2], text)) {
        std::cerr << "kelo-config: cannot read " << argv[2] << '\n';
        return 2;
    }
    if (command == "check-manifest") {
        const auto parsed = kelo::parse_manifest(text);
        if (!parsed.ok()) {
            std::cerr << kelo::manifest_failure_line(parsed.error()) << '\n';
            return 1;
        }
        return 0;
    }
    if (const auto problem = kelo::check_kelo_config(text)) {
        std::cerr << *problem << '\n';
        return 1;
    }
    if (command == "window-json") {
        const auto config = kelo::parse_kelo_config(text).value();
        std::cout << kelo::window_config_json(config.windows.front()) << '\n';
    }
    return 0;
}
