#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/desktop/desktop.h"
#include "app/desktop/desktop_events.h"
#include "app/desktop/window_plan.h"
#include "app/desktop/window_state.h"

namespace kelo {

struct HostOptions {
    std::string application_id;
    std::string product_name;
    // The app's own image, PNG or SVG bytes built into the program; empty for none.
    std::string_view icon;
    bool single_instance = true;
    // The window-state facility: where it keeps its file, what it restores.
    std::filesystem::path window_state_file;
    WindowStateFlags restore_flags;
    WebDataSettings web_data;
    std::filesystem::path web_data_folder;
    std::filesystem::path web_cache_folder;
};

// The desktop side of the app: the main loop, the windows, and the facilities registered
// in order (window state, then single instance).
class DesktopHost {
public:
    virtual ~DesktopHost() = default;
    virtual Desktop desktop() = 0;
    // Runs the main loop, reporting to `events`; the process's exit status.
    virtual int run(DesktopEvents& events) = 0;
};

// Made by the platform layer; argv may hold the host's own switches (--automation).
std::unique_ptr<DesktopHost> create_desktop_host(int argc, char** argv, HostOptions options);

}  // namespace kelo
