#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/consent/download_consent.h"
#include "app/desktop/desktop.h"
#include "app/invoke/coalesced_change.h"
#include "app/invoke/dock_badge.h"
#include "app/invoke/download_client.h"
#include "app/invoke/permissions.h"
#include "app/invoke/worker_pool.h"
#include "app/notification/notifications.h"
#include "util/error.h"

namespace kelo {

// The answer to one call: a JSON value, or the text the page's promise rejects with. It may
// hold the page's side of the call, so it is called and let go on the main thread only.
using Reply = std::function<void(Result<nlohmann::json>)>;

// The native side of the bridge: checks who calls, builds the arguments, runs the command.
class CommandBridge {
public:
    // Transfers at once; more downloads wait their turn, up to the second number.
    static constexpr std::size_t kDownloadWorkers = 4;
    static constexpr std::size_t kDownloadsWaiting = 64;

    CommandBridge(Desktop desktop, AppState& state, PermissionList& permissions, TransferOptions download_options = {});

    // A message as a page's top document sends it: {"window": token, "call": {"command": name,
    // "args": {...}}} as JSON text. The caller is the window that gave its document `token`.
    // `answer` takes the reply as JSON text: {"value": ...} or {"error": "..."}.
    void receive(std::string_view message, std::function<void(const std::string&)> answer);
    // A call from the top document of the web view `label`, whose committed address is
    // `page_url`; `message` is {"command": name, "args": {...}} as JSON text.
    void handle(const std::string& label, const std::string& page_url, std::string_view message, Reply reply);

    Notifications& notifications() { return notifications_; }
    DownloadConsent& download_consent() { return download_consent_; }

    // A page may call the costly commands in a loop; the main thread must still have time for everything else.
    static constexpr std::chrono::milliseconds kCostlyChangeInterval{250};

private:
    void handle_call(const std::string& label, const std::string& page_url, const nlohmann::json& call, Reply reply);
    void dispatch(const std::string& command, const nlohmann::json& args, const std::string& label, Reply& reply);
    // Whether a person's input in the window leaves the page to start one other application now.
    bool user_acted(const std::string& label);
    void show_badge(const DockBadge::Text& text);
    void start_download(const std::string& label, const nlohmann::json& object, Reply reply);
    void navigate(const std::string& label, const std::string& action, Reply& reply);
    CoalescedChange<Rgb>& title_bar_color(const std::string& label);

    const Desktop desktop_;
    AppState& state_;
    PermissionList& permissions_;
    const TransferOptions download_options_;
    DockBadge badge_;
    Notifications notifications_{desktop_, state_};
    DownloadConsent download_consent_{desktop_.windows, state_.activation};
    // GTK reloads its whole theme on every change of the dark preference.
    CoalescedChange<bool> dark_theme_{desktop_.loop, kCostlyChangeInterval, [this](const bool& dark) {
        for (const std::string& window : desktop_.windows.window_labels()) desktop_.windows.set_dark(window, dark);
        return Status();
    }};
    std::map<std::string, std::unique_ptr<CoalescedChange<Rgb>>> title_bar_colors_;
    // Last, so it is gone, its running downloads finished, before what they use.
    WorkerPool downloads_{"downloads", kDownloadWorkers, kDownloadsWaiting};
};

}  // namespace kelo
