// Fetches one address into a folder with the app's download engine, as download_file does,
// and prints the seconds it took. The page side is silent: no window, no cookies.
#include <chrono>
#include <cstdio>

#include "app/invoke/download_engine.h"

namespace {

class NoPage final : public kelo::DownloadWindow {
public:
    kelo::Status evaluate_script(const std::string&) override { return {}; }
    std::optional<std::string> current_url() override { return std::nullopt; }
    kelo::Result<std::vector<kelo::Cookie>> cookies_for_url(const std::string&) override { return std::vector<kelo::Cookie>{}; }
    kelo::Result<std::vector<kelo::Cookie>> all_cookies() override { return std::vector<kelo::Cookie>{}; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL FOLDER NAME\n", argv[0]);
        return 2;
    }
    NoPage page;
    kelo::LastDownload last;
    kelo::ReservedDownloadNames reserved;
    const std::string folder = argv[2];
    const auto start = std::chrono::steady_clock::now();
    const kelo::Status outcome =
        kelo::download_file(page, {folder, last, reserved}, {.url = argv[1], .filename = argv[3]});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!outcome.ok()) {
        std::fprintf(stderr, "%s\n", outcome.error().message.c_str());
        return 1;
    }
    std::printf("%.6f\n", took.count());
}
