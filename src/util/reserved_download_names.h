#pragma once

#include <filesystem>
#include <mutex>
#include <set>

namespace kelo {

// Download files that have their name but may not exist yet: the web view creates its file
// a while after it is told where, and until it has, no other download may take that name.
class ReservedDownloadNames {
public:
    // False when the name is already reserved.
    bool reserve(const std::filesystem::path& path) {
        const std::lock_guard lock(mutex_);
        return names_.insert(path).second;
    }
    void release(const std::filesystem::path& path) {
        const std::lock_guard lock(mutex_);
        names_.erase(path);
    }
    bool contains(const std::filesystem::path& path) const {
        const std::lock_guard lock(mutex_);
        return names_.count(path) > 0;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::filesystem::path> names_;
};

}  // namespace kelo
