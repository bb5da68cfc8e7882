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
};

}  // namespace kelo
