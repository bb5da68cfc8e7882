#include "app/window/session_state.h"

#include "app/window/app_folders.h"
#include "app/window/session_files.h"
#include "app/window/window_builder.h"
#include "util/log.h"

namespace kelo {

std::optional<std::string> read_last_url(const Manifest& manifest) {
    auto folder = app_data_folder(manifest);
    if (auto* error = std::get_if<Error>(&folder)) {
        log_line("Could not locate the last URL: " + error->message);
        return std::nullopt;
    }
    auto text = read_text_file(std::get<std::filesystem::path>(folder) / kLastUrlFile);
    if (auto* error = std::get_if<Error>(&text)) {
        log_line("Could not read the last URL: " + error->message);
        return std::nullopt;
    }
    const auto& saved = std::get<std::optional<std::string>>(text);
    return saved ? restorable_url(*saved) : std::nullopt;
}

void save_last_url(const Shell& shell, const Manifest& manifest) {
    if (!shell.has_window(kMainLabel)) return;
    auto folder = app_data_folder(manifest);
    if (auto* error = std::get_if<Error>(&folder)) {
        log_line("Could not save the last URL: " + error->message);
        return;
    }
    auto url = shell.current_url(kMainLabel);
    if (auto* error = std::get_if<Error>(&url)) {
        log_line("Could not save the last URL: " + error->message);
        return;
    }
    const std::string& address = std::get<std::string>(url);
    if (!restorable_url(address)) return;  // only what a restart would reopen; the file keeps the last one
    if (auto error = write_text_file(std::get<std::filesystem::path>(folder) / kLastUrlFile, address))
        log_line("Could not save the last URL: " + error->message);
}

std::optional<Rgb> read_title_bar_color(const Manifest& manifest) {
    auto folder = app_data_folder(manifest);
    if (!std::holds_alternative<std::filesystem::path>(folder)) return std::nullopt;
    auto text = read_text_file(std::get<std::filesystem::path>(folder) / kTitleBarColorFile);
    const auto* saved = std::get_if<std::optional<std::string>>(&text);
    return saved && *saved ? parse_title_bar_color(**saved) : std::nullopt;
}

void remember_title_bar_color(const Manifest& manifest, const std::string& label, const Rgb& color) {
    if (label != kMainLabel) return;
    auto folder = app_data_folder(manifest);
    if (auto* error = std::get_if<Error>(&folder)) {
        log_line("Could not remember the title bar color: " + error->message);
        return;
    }
    const auto file = std::get<std::filesystem::path>(folder) / kTitleBarColorFile;
    if (auto error = write_text_file(file, format_title_bar_color(color)))
        log_line("Could not remember the title bar color: " + error->message);
}

}  // namespace kelo
