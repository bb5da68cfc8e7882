#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "app/config/kelo_config.h"
#include "app/config/manifest.h"

namespace kelo {

// The file of the last finished download, for showing it in the file manager.
class LastDownload {
public:
    void remember(std::filesystem::path file) {
        const std::lock_guard lock(mutex_);
        file_ = std::move(file);
    }
    std::optional<std::filesystem::path> get() const {
        const std::lock_guard lock(mutex_);
        return file_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> file_;
};

// Registered once at setup and read-only afterwards, but for the label counter.
struct AppState {
    Manifest manifest;
    KeloConfig config;
    std::atomic<std::uint32_t> window_counter{0};
    LastDownload last_download;

    const WindowConfig& first_window() const { return config.windows.front(); }
};

}  // namespace kelo
