/*
 * Chooses where files the web view downloads on its own are saved, and tells the page how they
 * ended. on_start resolves the download folder and builds a name from the proposed name, the
 * address's last segment or "download". It then records the chosen path under the window label and
 * address. on_finish looks up that record, prefers it over the path the web view reports, and
 * removes it. It then shows a finished notice or a failure toast in that window or in the fallback
 * one.
 */
#include "app/window/webview_downloads.h"

#include "util/download_files.h"
#include "util/download_messages.h"
#include "util/log.h"
#include "util/url/url.h"
#include "util/utf8.h"

namespace kelo {

namespace {

// The last path segment as written in the address, escapes and all.
std::string last_segment(const std::string& address) {
    // An unparsable address, or one with an opaque path such as mailto:, has no segment; a path
    // ending in '/' gives an empty one.
    const auto url = Url::try_parse(address);
    if (!url || url->has_opaque_path()) return "";
    const std::string& path = url->pathname();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::filesystem::path> WebviewDownloads::on_start(const std::string& label, const std::string& address,
                                                                const std::optional<std::string>& proposed) {
    auto directory = get_download_dir(download_dir_);
    if (const auto* error = std::get_if<Error>(&directory)) {
        log_line("Failed to resolve download dir: " + error->message);
        // The toast goes only to a window that still exists; the download is refused either way.
        if (shell_.has_window(label))
            show_toast([&](const std::string& script) { return shell_.evaluate_script(label, script); },
                       get_download_message_with_lang(DownloadMessage::CannotSave, std::nullopt));
        return std::nullopt;
    }
    // Only the proposed name's final component is kept, so a suggested "../x.txt" becomes "x.txt"
    // before repair_utf8 runs on it.
    std::string name = proposed ? repair_utf8(std::filesystem::path(*proposed).filename().native()) : "";
    if (name.empty()) name = last_segment(address);
    if (name.empty()) name = "download";
    const std::filesystem::path path = std::get<std::filesystem::path>(directory) / sanitize_download_filename(name);
    if (!is_valid_utf8(path.native())) {
        log_line("Download destination is not valid UTF-8");
        return std::nullopt;
    }
    const std::filesystem::path chosen = check_file_or_append(path);
    const std::lock_guard lock(mutex_);
    pending_[{label, address}] = chosen;
    return chosen;
}

void WebviewDownloads::on_finish(const std::string& label, const std::string& address,
                                 const std::optional<std::filesystem::path>& written, bool success) {
    std::optional<std::filesystem::path> path = written;
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = pending_.find({label, address}); found != pending_.end()) {
            path = found->second;
            pending_.erase(found);
        }
    }
    // If the starting window has closed, the notice goes to the window labelled "kelo"; if neither
    // exists, nothing is shown.
    const std::string window = shell_.has_window(label) ? label : "kelo";
    if (!shell_.has_window(window)) return;
    const auto page = [&](const std::string& script) { return shell_.evaluate_script(window, script); };
    if (success)
        show_download_finished(page, last_download_, path, std::nullopt);
    else
        show_toast(page, get_download_message_with_lang(DownloadMessage::Failed, std::nullopt));
}

}  // namespace kelo
