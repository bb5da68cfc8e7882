/*
 * Hooks the web context's download-started signal so every download is reported to DesktopEvents,
 * which picks its destination and hears how it ended. A Steering owned by the signal connection
 * carries the events, the function naming a view's window and the mode for written files. Each
 * download gets a Tracked record stored on the download object and freed with it. Control runs
 * from on_download_started to decide-destination, where the app answers, possibly later, through
 * choose_destination, which sets the file or cancels; finished then reports the path and whether
 * it succeeded.
 */
#include "platform/web_downloads.h"

#include <sys/stat.h>

namespace kelo::platform {

namespace {

struct Steering {
    DesktopEvents& events;
    std::function<std::string(WebKitWebView*)> label_of;
    mode_t file_mode;
};

// One download's record, kept on the WebKitDownload itself.
struct Tracked {
    Steering* steering;
    std::string label;
    std::string address;
    // Set when the app gave no usable destination; such a download's end is not reported.
    bool refused = false;
    bool failed = false;
};

Tracked* tracked(WebKitDownload* download) {
    return static_cast<Tracked*>(g_object_get_data(G_OBJECT(download), "kelo-download"));
}

void choose_destination(WebKitDownload* download, const std::optional<std::filesystem::path>& chosen) {
    // No path, or one that cannot become a file URI, refuses the download and cancels it.
    g_autofree char* uri = chosen ? g_filename_to_uri(chosen->c_str(), nullptr, nullptr) : nullptr;
    if (!uri) {
        tracked(download)->refused = true;
        webkit_download_cancel(download);
        return;
    }
    // An existing file at the chosen path is not replaced.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
    Tracked* record = tracked(download);
    // An empty suggested name counts as none.
    const auto proposed = suggested && *suggested ? std::optional<std::string>(suggested) : std::nullopt;
    // The answer may come later (a download held until the user allows it): the engine waits for it.
    g_object_ref(download);
    record->steering->events.on_download_started(
        record->label, record->address, proposed, [download](std::optional<std::filesystem::path> chosen) {
            choose_destination(download, chosen);
            g_object_unref(download);
        });
    // TRUE tells the engine the destination is being handled here.
    return TRUE;
}

void on_failed(WebKitDownload* download, GError*, gpointer) { tracked(download)->failed = true; }

void on_finished(WebKitDownload* download, gpointer) {
    Tracked* record = tracked(download);
    // Refused downloads end silently.
    if (record->refused) return;
    std::optional<std::filesystem::path> written;
    if (const char* destination = webkit_download_get_destination(download)) {
        g_autofree char* path = g_filename_from_uri(destination, nullptr, nullptr);
        if (path) written = path;
    }
    // The engine wrote it under the app's private umask; it is the user's file like any other.
    if (written && !record->failed) ::chmod(written->c_str(), record->steering->file_mode);
    record->steering->events.on_download_finished(record->label, record->address, written, !record->failed);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* steering = static_cast<Steering*>(data);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // A request without a URI leaves the address empty.
    auto* record = new Tracked{steering, steering->label_of(webkit_download_get_web_view(download)), uri ? uri : ""};
    // The record is deleted when the download object is finalized.
    g_object_set_data_full(G_OBJECT(download), "kelo-download", record,
                           [](gpointer data) { delete static_cast<Tracked*>(data); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void steer_web_downloads(WebKitWebContext* context, DesktopEvents& events,
                         std::function<std::string(WebKitWebView*)> label_of, mode_t file_mode) {
    // Lives as long as the context, which lives as long as the app.
    auto* steering = new Steering{events, std::move(label_of), file_mode};
    // The closure's destroy notifier deletes Steering when the handler is disconnected or the
    // context is finalized.
    g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started), steering,
                          [](gpointer data, GClosure*) { delete static_cast<Steering*>(data); },
                          G_CONNECT_DEFAULT);
}

}  // namespace kelo::platform
