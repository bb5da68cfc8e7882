#include "app/notification/notification_icons.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "app/invoke/desktop_download_window.h"
#include "app/invoke/download_engine.h"
#include "util/log.h"
#include "util/state_files.h"
#include "util/user_dirs.h"

namespace kelo {

namespace {

namespace fs = std::filesystem;

// A few seconds at most: the notification waits for its icon.
const TransferOptions kIconTransfer{.stall = std::chrono::seconds(10), .total = std::chrono::seconds(20)};
// A cached icon is fetched again after this, so a changed one shows in time.
constexpr auto kFresh = std::chrono::hours(24);

// The body in memory, up to a limit; a larger one is not an icon worth showing.
class IconReader final : public ResponseReader {
public:
    bool head(const ResponseHead& head) override {
        this->response = head;
        return head.status >= 200 && head.status <= 299;
    }
    bool chunk(std::string_view data) override {
        if (body.size() + data.size() > NotificationIcons::kMaxBytes) {
            too_large = true;
            return false;
        }
        body.append(data);
        return true;
    }

    ResponseHead response;
    std::string body;
    bool too_large = false;
};

// The same name for the same address in every run.
std::string file_name(const std::string& address) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : address) hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.icon", static_cast<unsigned long long>(hash));
    return name;
}

bool fresh(const fs::path& file) {
    std::error_code error;
    const auto written = fs::last_write_time(file, error);
    return !error && fs::file_time_type::clock::now() - written < kFresh;
}

// Only the most recent icons stay.
void prune(const fs::path& folder) {
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) files.emplace_back(entry.last_write_time(ignored), entry.path());
    }
    if (files.size() <= NotificationIcons::kKeptFiles) return;
    std::sort(files.begin(), files.end());
    for (std::size_t i = 0; i + NotificationIcons::kKeptFiles < files.size(); ++i) fs::remove(files[i].second, error);
}

}  // namespace

void NotificationIcons::fetch(const std::string& label, const std::string& address,
                              std::function<void(std::optional<fs::path>)> ready) {
    const auto url = Url::try_parse(address);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return ready(std::nullopt);
    struct Request {
        std::string label;
        Url url;
        std::function<void(std::optional<fs::path>)> ready;
    };
    auto request = std::make_shared<Request>(Request{label, *url, std::move(ready)});
    // `ready` may hold the page's call: it goes back to the main thread with the answer.
    const auto answer = [this](Request& request, std::optional<fs::path> file) {
        desktop_.loop.post([ready = std::move(request.ready), file] { ready(file); });
    };
    const auto job = [this, request, answer] { answer(*request, file_for(request->label, request->url)); };
    if (auto queued = pool_.submit(job); !queued.ok()) {
        log_line("Notification icon not fetched: " + queued.error().message);
        answer(*request, std::nullopt);
    }
}

std::optional<fs::path> NotificationIcons::file_for(const std::string& label, const Url& url) {
    const auto cache = user_cache_dir();
    if (!cache.ok() || state_.manifest.identifier.empty()) return std::nullopt;
    const fs::path folder = cache.value() / state_.manifest.identifier / "notification-icons";
    const fs::path file = folder / file_name(url.href());
    if (fresh(file)) return file;

    auto client = DownloadClient::shared();
    if (!client.ok()) return std::nullopt;
    DesktopDownloadWindow window(desktop_, label);
    // As the page's own image would go: its cookies, its address as Referer, the app's agent,
    // the page's proxy.
    const std::optional<std::string> page = window.current_url();
    const std::string& agent = state_.config.user_agent.linux;
    const Requester requester{.user_agent = agent.empty() ? std::nullopt : std::optional(agent),
                              .referer_source = trusted_page_url(page, page),
                              .page = page ? Url::try_parse(*page) : std::nullopt};
    TransferOptions options = kIconTransfer;
    options.proxy = configured_proxy(state_.config);
    IconReader reader;
    const auto get = [&](const Url& at, const Headers& headers) {
        reader = IconReader();
        const Transfer transfer = client.value()->get(at, headers, reader, options);
        return Hop{transfer, reader.response};
    };
    const auto hop = get_following_redirects(window, url, requester, get);
    if (!hop.ok() || hop.value().transfer.end != Transfer::End::Complete || reader.body.empty()) {
        if (reader.too_large) log_line("Notification icon larger than 1 MiB: " + url.href());
        return std::nullopt;
    }
    // Put in place whole, so the server never reads half a file.
    if (auto written = write_state_file(file, reader.body); !written.ok()) {
        log_line("Notification icon not kept: " + written.error().message);
        return std::nullopt;
    }
    prune(folder);
    return file;
}

}  // namespace kelo
