#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelo::test {

// Points the XDG folders at a fresh folder for one test and removes it afterwards.
class TempHome {
public:
    TempHome() {
        char pattern[] = "/tmp/kelo-test-XXXXXX";
        root_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    }
    ~TempHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data(const std::string& identifier) const { return root_ / "data" / identifier; }

private:
    std::filesystem::path root_;
};

}  // namespace kelo::test
