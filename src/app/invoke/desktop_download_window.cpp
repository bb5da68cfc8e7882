/*
 * Answers a download thread's questions about its window by running each question on the main loop
 * and blocking until the main thread replies. ask_main_thread shares a promise between the posted
 * task and the callback it hands out. Web view calls that answer later, such as the cookie
 * lookups, take that callback directly, while the others call it at once. If the posted work is
 * destroyed unanswered, the waiting thread gets a fixed fallback instead of waiting forever.
 */
#include "app/invoke/desktop_download_window.h"

#include <future>
#include <memory>

namespace kelo {

namespace {

// The fallback for the Status and Result methods when the posted work is dropped before it
// answers.
const Error kNoAnswer{"the main thread did not answer"};

// Runs `ask` on the main thread and waits for the answer it hands to its callback;
// `unanswered` when the work is dropped without an answer.
template <class T>
T ask_main_thread(MainLoop& loop, std::function<void(std::function<void(T)>)> ask, T unanswered) {
    auto answer = std::make_shared<std::promise<T>>();
    std::future<T> result = answer->get_future();
    loop.post([ask = std::move(ask), answer] { ask([answer](T value) { answer->set_value(std::move(value)); }); });
    // Drops this thread's share of the promise, so only the posted task and its callback own it;
    // if both are destroyed without an answer, the promise breaks and get() throws.
    answer.reset();
    try {
        // Blocks the calling thread, so this must run off the main thread: the posted task can
        // only run once the main loop is free.
        return result.get();
    } catch (const std::future_error&) {
        return unanswered;
    }
}

}  // namespace

Status DesktopDownloadWindow::evaluate_script(const std::string& script) {
    return ask_main_thread<Status>(
        desktop_.loop, [this, script](auto done) { done(desktop_.web_views.evaluate_script(label_, script)); },
        kNoAnswer);
}

std::optional<std::string> DesktopDownloadWindow::current_url() {
    return ask_main_thread<std::optional<std::string>>(desktop_.loop, [this](auto done) {
        auto url = desktop_.web_views.current_url(label_);
        // An error and an empty address both come back as no address.
        done(url.ok() && !url.value().empty() ? std::optional(url.value()) : std::nullopt);
    }, std::nullopt);
}

Result<std::vector<Cookie>> DesktopDownloadWindow::cookies_for_url(const std::string& url) {
    return ask_main_thread<Result<std::vector<Cookie>>>(
        desktop_.loop, [this, url](auto done) { desktop_.web_views.cookies_for_url(url, std::move(done)); },
        kNoAnswer);
}

Result<std::vector<Cookie>> DesktopDownloadWindow::all_cookies() {
    return ask_main_thread<Result<std::vector<Cookie>>>(
        desktop_.loop, [this](auto done) { desktop_.web_views.all_cookies(std::move(done)); }, kNoAnswer);
}

}  // namespace kelo
