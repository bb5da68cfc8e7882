#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelo {

// The application manifest: who the app is, as opposed to what site it shows.
struct Manifest {
    std::string product_name;
    std::string identifier;
    std::string version;
    bool global_bridge = false;  // pages see the bridge as a global object
    std::optional<std::string> csp;
    std::vector<std::pair<std::string, std::string>> security_headers;
    std::string frontend_dist;
    // Packaging only: the installed program's file name and the one-line summary shown by
    // launchers and software centres; empty when the manifest gives none.
    std::string main_binary_name;
    std::string summary;
};

}  // namespace kelo
