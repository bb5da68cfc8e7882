#pragma once

#include <string>

#include "app/invoke/download_engine.h"
#include "lib/shell.h"

namespace kelo {

// The calling window for a download running on its own thread: each question is posted
// to the main thread and its answer awaited there, holding no lock.
class ShellDownloadWindow final : public DownloadWindow {
public:
    ShellDownloadWindow(Shell& shell, std::string label) : shell_(shell), label_(std::move(label)) {}

    Status evaluate_script(const std::string& script) override;
    std::optional<std::string> current_url() override;
    Result<std::vector<Cookie>> cookies_for_url(const std::string& url) override;
    Result<std::vector<Cookie>> all_cookies() override;

private:
    Shell& shell_;
    const std::string label_;
};

}  // namespace kelo
