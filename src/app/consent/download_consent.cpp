/*
 * Keeps each window's consent state, keyed by the window label, and reports the number of held
 * downloads to the window's bar.
 */
#include "app/consent/download_consent.h"

#include <utility>

namespace kelo {

void DownloadConsent::ask(const std::string& label, std::function<void(bool)> proceed) {
    // operator[] creates an empty Page the first time a label asks.
    Page& page = pages_[label];
    // Consuming the activation means one click lets exactly one download through.
    if (activation_.consume(label, UserActivation::Clock::now())) return proceed(true);
    if (!page.first_without_click_used) {
        page.first_without_click_used = true;
        return proceed(true);
    }
    // Once 64 downloads are waiting, each further one is refused at once and the bar count is left
    // as it is.
    if (page.held.size() >= kHeldLimit) return proceed(false);
    page.held.push_back(std::move(proceed));
    windows_.show_held_downloads(label, page.held.size());
}

void DownloadConsent::page_changed(const std::string& label) {
    // Held downloads are refused before the page is erased, so no held callback is dropped without
    // an answer.
    answer(label, false);
    pages_.erase(label);
}

void DownloadConsent::answer(const std::string& label, bool allow) {
    const auto found = pages_.find(label);
    if (found == pages_.end() || found->second.held.empty()) return;
    // Taken out first: a download that starts may ask again.
    auto held = std::exchange(found->second.held, {});
    windows_.show_held_downloads(label, 0);
    // The callbacks run after the bar is reset, and a new ask made by one of them lands in a fresh
    // held list.
    for (auto& proceed : held) proceed(allow);
}

}  // namespace kelo
