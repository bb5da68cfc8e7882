#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/desktop/desktop.h"
#include "app/invoke/download_engine.h"

namespace kelo {

// Files the web view downloads by itself go to the same folder, under the same naming
// rules, as the app's own downloads.
class WebViewDownloads {
public:
    WebViewDownloads(Desktop desktop, DownloadFiles files) : desktop_(desktop), files_(files) {}

    // The file the download of `address` in window `label` is written to; nothing refuses it.
    // `proposed` is the name the web view suggests. The name stays taken until the download ends.
    std::optional<std::filesystem::path> on_start(const std::string& label, const std::string& address,
                                                  const std::optional<std::string>& proposed);
    // `written` is where the web view says it wrote the file, when it says.
    void on_finish(const std::string& label, const std::string& address,
                   const std::optional<std::filesystem::path>& written, bool success);

private:
    const Desktop desktop_;
    const DownloadFiles files_;
    std::mutex mutex_;
    // Per window, then per address.
    std::multimap<std::pair<std::string, std::string>, std::filesystem::path> pending_;
};

}  // namespace kelo
