/*
 * Chooses the text of a download toast and shows it by running a script in the page.
 * get_download_message_with_lang indexes a fixed table with the DownloadMessage value and picks
 * Chinese or English from a given language text or from the environment. show_toast and
 * show_download_finished build a keloToast call with page_call and run it through the
 * EvaluateInPage callback, logging a failure instead of returning it. show_download_finished also
 * records the path in LastDownload before offering the reveal action.
 */
#include "util/download_messages.h"

#include <array>
#include <cstdlib>

#include "util/log.h"
#include "util/page_call.h"
#include "util/utf8.h"

namespace kelo {

namespace {

struct Texts {
    const char* english;
    const char* chinese;
};

// The order must match DownloadMessage, whose value indexes this table: Start, Saved,
// SavedClickToShow, Failed, CannotSave.
constexpr std::array<Texts, 5> kMessages{{
    {"Start downloading~", "开始下载中~"},
    {"Download successful, saved to download directory~", "下载成功，已保存到下载目录~"},
    {"Download successful, click to show in folder~", "下载成功，点击在文件夹中显示~"},
    {"Download failed~", "下载失败~"},
    {"Cannot save to the download directory~", "无法保存到下载目录~"},
}};

// Not the POSIX precedence: the first of these that is set wins.
std::string environment_language() {
    // A set variable whose value is not valid UTF-8 is passed over, and the next one is tried.
    for (const char* variable : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        const char* value = std::getenv(variable);
        if (value && is_valid_utf8(value)) return value;
    }
    return "";
}

// These are substring tests, so "zh_CN.UTF-8" and "en_HK" both count as Chinese.
bool is_chinese(std::string_view language) {
    return language.starts_with("zh") || language.find("CN") != std::string_view::npos ||
           language.find("TW") != std::string_view::npos || language.find("HK") != std::string_view::npos;
}

void evaluate_toast(const EvaluateInPage& page, const std::string& script) {
    if (auto shown = page(script); !shown.ok()) log_line("Failed to show toast: " + shown.error().message);
}

}  // namespace

std::string get_download_message_with_lang(DownloadMessage kind, const std::optional<std::string>& language) {
    const Texts& texts = kMessages[static_cast<std::size_t>(kind)];
    return is_chinese(language ? *language : environment_language()) ? texts.chinese : texts.english;
}

void show_toast(const EvaluateInPage& page, const std::string& message) {
    evaluate_toast(page, page_call("keloToast", {message}));
}

void show_download_finished(const EvaluateInPage& page, LastDownload& last_download,
                            const std::optional<std::filesystem::path>& path,
                            const std::optional<std::string>& language) {
    // Without a path nothing is remembered, and the plain "saved" text is shown.
    if (!path) return show_toast(page, get_download_message_with_lang(DownloadMessage::Saved, language));
    last_download.remember(*path);
    const std::string message = get_download_message_with_lang(DownloadMessage::SavedClickToShow, language);
    // The second argument names the action the toast offers when clicked.
    evaluate_toast(page, page_call("keloToast", {message, "reveal_download"}));
}

}  // namespace kelo
