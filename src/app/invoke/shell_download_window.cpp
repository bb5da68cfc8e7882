/*
 * Answers a download's questions about its window from the download's own thread. Each question is
 * posted to the main thread through the shell, and the calling thread blocks until the posted work
 * hands its answer to a callback. A shared promise carries that answer. If the posted work is
 * destroyed without calling back, the broken promise becomes a fixed fallback: the no-answer
 * error, or no URL.
 */
#include "app/invoke/shell_download_window.h"

#include <future>
#include <memory>

namespace kelo {

namespace {

const Error kNoAnswer{"the main thread did not answer"};

// Runs `ask` on the main thread and waits for the answer it hands to its callback;
// `unanswered` when the work is dropped without an answer.
template <class T>
T ask_main_thread(Shell& shell, std::function<void(std::function<void(T)>)> ask, T unanswered) {
    auto answer = std::make_shared<std::promise<T>>();
    std::future<T> result = answer->get_future();
    // The promise is shared so that it lives as long as the posted closure and every copy of its
    // callback.
    shell.post([ask = std::move(ask), answer] { ask([answer](T value) { answer->set_value(std::move(value)); }); });
    // Dropping this copy leaves the closure as the only owner. When the closure dies without
    // setting a value, `get` throws a broken-promise error instead of blocking forever.
    answer.reset();
    try {
        return result.get();
    } catch (const std::future_error&) {
        return unanswered;
    }
}

}  // namespace

Status ShellDownloadWindow::evaluate_script(const std::string& script) {
    return ask_main_thread<Status>(shell_, [this, script](auto done) { done(shell_.evaluate_script(label_, script)); },
                                  kNoAnswer);
}

std::optional<std::string> ShellDownloadWindow::current_url() {
    return ask_main_thread<std::optional<std::string>>(shell_, [this](auto done) {
        auto url = shell_.current_url(label_);
        auto* text = std::get_if<std::string>(&url);
        // A result that is not a string, or is an empty string, is reported as no URL.
        done(text && !text->empty() ? std::optional(*text) : std::nullopt);
    }, std::nullopt);
}

Result<std::vector<Cookie>> ShellDownloadWindow::cookies_for_url(const std::string& url) {
    // The shell takes `done` as its own callback, so the answer may come later from the main
    // thread. Until then, this thread keeps waiting.
    return ask_main_thread<Result<std::vector<Cookie>>>(
        shell_, [this, url](auto done) { shell_.cookies_for_url(url, std::move(done)); }, kNoAnswer);
}

Result<std::vector<Cookie>> ShellDownloadWindow::all_cookies() {
    return ask_main_thread<Result<std::vector<Cookie>>>(shell_,
                                                        [this](auto done) { shell_.all_cookies(std::move(done)); }, kNoAnswer);
}

}  // namespace kelo
