#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/last_download.h"

namespace kelo {

enum class DownloadMessage { Start, Saved, SavedClickToShow, Failed, CannotSave };

// English, or Chinese when the language text (else LANG, LC_ALL, LC_MESSAGES, LANGUAGE,
// in that order) starts with "zh" or holds "CN", "TW" or "HK".
std::string get_download_message_with_lang(DownloadMessage kind, const std::optional<std::string>& language);

// Runs a script in one window's page.
using EvaluateInPage = std::function<Status(const std::string& script)>;

// Toasts are drawn by the page's own keloToast; a failure only costs a line on standard error.
void show_toast(const EvaluateInPage& page, const std::string& message);

// Reports a finished download; with a path it is remembered and the toast offers to reveal it.
void show_download_finished(const EvaluateInPage& page, LastDownload& last_download,
                            const std::optional<std::filesystem::path>& path,
                            const std::optional<std::string>& language);

}  // namespace kelo
