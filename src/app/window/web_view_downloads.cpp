#include "app/window/web_view_downloads.h"

#include <algorithm>

#include "app/window/window_labels.h"

#include "util/download_files.h"
#include "util/download_messages.h"
#include "util/log.h"
#include "util/url/url.h"
#include "util/utf8.h"

namespace kelo {

namespace {

constexpr int kMaxNameAttempts = 100;

// The last path segment as written in the address, escapes and all.
std::string last_segment(const std::string& address) {
    const auto url = Url::try_parse(address);
    if (!url || url->has_opaque_path()) return "";
    const std::string& path = url->pathname();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::filesystem::path> WebViewDownloads::on_start(const std::string& label, const std::string& address,
                                                                const std::optional<std::string>& proposed) {
    auto directory = get_download_dir(files_.download_dir);
    if (!directory.ok()) {
        log_line("Failed to resolve download dir: " + directory.error().message);
        if (desktop_.windows.has_window(label))
            show_toast([&](const std::string& script) { return desktop_.web_views.evaluate_script(label, script); },
                       get_download_message_with_lang(DownloadMessage::CannotSave, std::nullopt));
        return std::nullopt;
    }
    std::string name = proposed ? repair_utf8(std::filesystem::path(*proposed).filename().native()) : "";
    if (name.empty()) name = last_segment(address);
    if (name.empty()) name = "download";
    // The engine drops leading dots from a name it takes from Content-Disposition or a download attribute,
    // but shortens none, and the address's last segment is ours: the app's own downloads' rule decides.
    const std::filesystem::path path = directory.value() / sanitize_download_filename(name);
    if (!is_valid_utf8(path.native())) {
        log_line("Download destination is not valid UTF-8");
        return std::nullopt;
    }
    if (!is_nameable_path(path)) {
        log_line("Download destination holds a character no file name can");
        return std::nullopt;
    }
    const auto held = [this](const std::filesystem::path& candidate) { return files_.reserved.contains(candidate); };
    std::filesystem::path chosen = check_file_or_append(path, held);
    // Another thread may reserve the same free name between the look and the reservation.
    for (int attempt = 1; !files_.reserved.reserve(chosen); ++attempt) {
        if (attempt == kMaxNameAttempts) {
            log_line("No free name for the download of " + address);
            return std::nullopt;
        }
        chosen = check_file_or_append(chosen, held);
    }
    const std::lock_guard lock(mutex_);
    pending_.emplace(std::pair(label, address), chosen);
    return chosen;
}

void WebViewDownloads::on_finish(const std::string& label, const std::string& address,
                                 const std::optional<std::filesystem::path>& written, bool success) {
    std::optional<std::filesystem::path> chosen;
    {
        const std::lock_guard lock(mutex_);
        // The same address may be downloading twice in one window: the file written tells them apart.
        auto [first, end] = pending_.equal_range({label, address});
        auto found = std::find_if(first, end, [&](const auto& entry) { return written && entry.second == *written; });
        if (found == end) found = first;
        if (found != end) {
            chosen = found->second;
            pending_.erase(found);
        }
    }
    if (chosen) files_.reserved.release(*chosen);
    const std::optional<std::filesystem::path> path = chosen ? chosen : written;
    const std::string window = desktop_.windows.has_window(label) ? label : kMainLabel;
    if (!desktop_.windows.has_window(window)) return;
    const auto page = [&](const std::string& script) { return desktop_.web_views.evaluate_script(window, script); };
    if (success)
        show_download_finished(page, files_.last_download, path, std::nullopt);
    else
        show_toast(page, get_download_message_with_lang(DownloadMessage::Failed, std::nullopt));
}

}  // namespace kelo
