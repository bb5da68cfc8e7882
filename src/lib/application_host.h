#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "lib/shell.h"
#include "lib/window_plan.h"
#include "lib/window_state.h"

namespace kelo {

class Application;

struct HostOptions {
    std::string application_id;
    std::string product_name;
    bool single_instance = true;
    // The window-state facility: where it keeps its file, what it restores.
    std::filesystem::path window_state_file;
    WindowStateFlags restore_flags;
    WebDataSettings web_data;
    std::filesystem::path web_data_folder;
    std::filesystem::path web_cache_folder;
};

// The desktop side of the app: the main loop, the windows, and the facilities
// registered in order (window state, then single instance).
class ApplicationHost {
public:
    virtual ~ApplicationHost() = default;
    virtual Shell& shell() = 0;
    // Runs the main loop with the app's handlers; the process's exit status.
    virtual int run(Application& application) = 0;
};

// Made by the platform layer; argv may hold the host's own switches (--automation).
std::unique_ptr<ApplicationHost> create_application_host(int argc, char** argv, HostOptions options);

}  // namespace kelo
