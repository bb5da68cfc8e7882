#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "app/config/kelo_config.h"
#include "app/config/manifest.h"
#include "app/consent/user_activation.h"
#include "util/last_download.h"
#include "util/reserved_download_names.h"

namespace kelo {

// Registered once at setup and read-only afterwards, but for the label counter and what the user did
// last in each window (main thread only).
struct AppState {
    Manifest manifest;
    KeloConfig config;
    std::atomic<std::uint32_t> window_counter{0};
    LastDownload last_download;
    ReservedDownloadNames download_names;
    UserActivation activation;

    const WindowConfig& first_window() const { return config.windows.front(); }
};

}  // namespace kelo
