#pragma once

#include <string>

#include "app/desktop/desktop.h"
#include "app/invoke/download_engine.h"

namespace kelo {

// The calling window for a download running on its own thread: each question is posted
// to the main thread and its answer awaited there, holding no lock.
class DesktopDownloadWindow final : public DownloadWindow {
public:
    DesktopDownloadWindow(Desktop desktop, std::string label) : desktop_(desktop), label_(std::move(label)) {}

    Status evaluate_script(const std::string& script) override;
    std::optional<std::string> current_url() override;
    Result<std::vector<Cookie>> cookies_for_url(const std::string& url) override;
    Result<std::vector<Cookie>> all_cookies() override;

private:
    const Desktop desktop_;
    const std::string label_;
};

}  // namespace kelo
