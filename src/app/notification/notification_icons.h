#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/desktop/desktop.h"
#include "app/invoke/worker_pool.h"
#include "util/url/url.h"

namespace kelo {

// Page icons for the notification server, which shows only files and theme names: an http or
// https icon is fetched, as the page would fetch it, into a folder of the app's cache.
class NotificationIcons {
public:
    static constexpr std::size_t kMaxBytes = 1 << 20;
    static constexpr std::size_t kKeptFiles = 64;

    NotificationIcons(Desktop desktop, const AppState& state) : desktop_(desktop), state_(state) {}

    // `ready` gets, on the main thread, the file of the icon at `address` for the page of the
    // window `label`: nothing for another kind of address, or when the icon cannot be had.
    void fetch(const std::string& label, const std::string& address,
               std::function<void(std::optional<std::filesystem::path>)> ready);

private:
    // On a worker: the cached file, or the icon fetched now.
    std::optional<std::filesystem::path> file_for(const std::string& label, const Url& url);

    const Desktop desktop_;
    const AppState& state_;
    // One at a time, and a few waiting: a notification does not wait long for its icon.
    WorkerPool pool_{"notification icons", 1, 8};
};

}  // namespace kelo
