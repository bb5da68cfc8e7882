/*
 * Ties the main window's remembered address and title-bar colour to files in the app data folder.
 * The reads return nothing on any problem; they log for the URL but stay silent for the colour.
 * The writes log a failure and carry on. Only the window labelled kMainLabel saves these values,
 * and a saved address is checked again by restorable_url when it is read back.
 */
#include "app/window/session_state.h"

#include "app/window/app_folders.h"
#include "app/window/session_files.h"
#include "app/window/window_labels.h"
#include "util/log.h"
#include "util/state_files.h"

namespace kelo {

std::optional<std::string> read_last_url(const Manifest& manifest) {
    auto folder = app_data_folder(manifest);
    if (!folder.ok()) {
        log_line("Could not locate the last URL: " + folder.error().message);
        return std::nullopt;
    }
    auto text = read_state_file(folder.value() / kLastUrlFile, kLastUrlFileLimit);
    if (!text.ok()) {
        log_line("Could not read the last URL: " + text.error().message);
        return std::nullopt;
    }
    const auto& saved = text.value();
    // Present text must still pass restorable_url, so a hand-edited file holding a non-web address
    // is ignored.
    return saved ? restorable_url(*saved) : std::nullopt;
}

void save_last_url(const Desktop& desktop, const Manifest& manifest) {
    // With no main window there is nothing to save, and the earlier file stays as it is.
    if (!desktop.windows.has_window(kMainLabel)) return;
    auto folder = app_data_folder(manifest);
    if (!folder.ok()) {
        log_line("Could not save the last URL: " + folder.error().message);
        return;
    }
    auto url = desktop.web_views.current_url(kMainLabel);
    if (!url.ok()) {
        log_line("Could not save the last URL: " + url.error().message);
        return;
    }
    const std::string& address = url.value();
    if (!restorable_url(address)) return;  // only what a restart would reopen; the file keeps the last one
    if (auto written = write_state_file(folder.value() / kLastUrlFile, address); !written.ok())
        log_line("Could not save the last URL: " + written.error().message);
}

std::optional<Rgb> read_title_bar_color(const Manifest& manifest) {
    auto folder = app_data_folder(manifest);
    // Failures are silent here: the main window then simply gets no remembered background.
    if (!folder.ok()) return std::nullopt;
    auto text = read_state_file(folder.value() / kTitleBarColorFile, kTitleBarColorFileLimit);
    return text.ok() && text.value() ? parse_title_bar_color(*text.value()) : std::nullopt;
}

void remember_title_bar_color(const Manifest& manifest, const std::string& label, const Rgb& color) {
    // The file holds one colour, so only the main window's choice is kept.
    if (label != kMainLabel) return;
    auto folder = app_data_folder(manifest);
    if (!folder.ok()) {
        log_line("Could not remember the title bar color: " + folder.error().message);
        return;
    }
    const auto file = folder.value() / kTitleBarColorFile;
    if (auto written = write_state_file(file, format_title_bar_color(color)); !written.ok())
        log_line("Could not remember the title bar color: " + written.error().message);
}

}  // namespace kelo
