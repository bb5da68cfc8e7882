#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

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

}  // namespace kelo
