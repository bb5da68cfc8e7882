#include "app/invoke/command_bridge.h"

#include <algorithm>
#include <thread>

#include "app/invoke/arguments.h"
#include "app/invoke/shell_download_window.h"
#include "app/invoke/webview_navigation.h"
#include "app/window/session_state.h"
#include "lib/quit.h"
#include "util/log.h"
#include "util/url/url.h"

namespace kelo {

namespace {

using nlohmann::json;

template <class T>
const Error* failed(const Result<T>& result) {
    return std::get_if<Error>(&result);
}

// The window object's operations that take nothing and answer null.
constexpr std::pair<std::string_view, void (Shell::*)(const std::string&)> kWindowOperations[] = {
    {"window:close", &Shell::request_close},
    {"window:start_dragging", &Shell::start_dragging},
    {"window:toggle_maximize", &Shell::toggle_maximize},
    {"window:maximize", &Shell::maximize},
    {"window:minimize", &Shell::minimize},
    {"webview:print", &Shell::print},
};

bool opens_outside(const std::string& address) {
    const auto url = Url::try_parse(address);
    if (!url) return false;
    const std::string& scheme = url->scheme();
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace

CommandBridge::CommandBridge(Shell& shell, AppState& state, PermissionList& permissions)
    : shell_(shell), state_(state), permissions_(permissions) {}

void CommandBridge::handle(const std::string& label, const std::string& page_url, std::string_view message,
                           Reply reply) {
    const json call = json::parse(message, nullptr, false);
    if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
        reply(Error{"The bridge message is not a command call"});
        return;
    }
    const std::string command = call["command"].get<std::string>();
    if (!permissions_.allows(label, page_url, permission_for(command))) {
        reply(Error{"Command " + command + " not allowed by ACL"});
        return;
    }
    const auto args = call.find("args");
    dispatch(command, args != call.end() ? *args : json::object(), label, reply);
}

void CommandBridge::show_badge(const DockBadge::Text& text) {
    shell_.post([this, text] { shell_.set_badge(text); });
}

void CommandBridge::dispatch(const std::string& command, const json& object, const std::string& label,
                             Reply& reply) {
    for (const auto& [name, operation] : kWindowOperations) {
        if (name != command) continue;
        (shell_.*operation)(label);
        return reply(json(nullptr));
    }
    const Arguments args(command, object);
    if (command == "download_file") return start_download(label, object, std::move(reply));
    if (command == "send_notification") {
        const auto params = args.record("params", {"id", "title", "body", "icon"}, {}, {"silent"});
        if (const auto* error = failed(params)) return reply(*error);
        const json& record = std::get<json>(params);
        const auto member = [&](const char* name) { return record.at(name).get<std::string>(); };
        const NotificationParams notification{
            .id = member("id"), .title = member("title"), .body = member("body"), .icon = member("icon")};
        return notifications_.send(label, notification, std::move(reply));
    }
    if (command == "close_notification") {
        const auto id = args.text("id");
        if (const auto* error = failed(id)) return reply(*error);
        return notifications_.close(label, std::get<std::string>(id), std::move(reply));
    }
    if (command == "increment_dock_badge") {
        show_badge(badge_.increment());
        reply(json(nullptr));
    } else if (command == "set_dock_badge") {
        const auto count = args.optional_integer("count");
        if (const auto* error = failed(count)) return reply(*error);
        show_badge(badge_.set(std::get<std::optional<std::int64_t>>(count)));
        reply(json(nullptr));
    } else if (command == "set_dock_badge_label") {
        const auto text = args.optional_text("label");
        if (const auto* error = failed(text)) return reply(*error);
        const auto shown = badge_.set_label(std::get<std::optional<std::string>>(text));
        if (const auto* error = failed(shown)) return reply(*error);
        show_badge(std::get<DockBadge::Text>(shown));
        reply(json(nullptr));
    } else if (command == "clear_dock_badge") {
        show_badge(badge_.clear());
        reply(json(nullptr));
    } else if (command == "update_theme_mode") {
        // A task: even its argument errors answer later.
        shell_.post([this, object, reply = std::move(reply)] {
            const auto mode = Arguments("update_theme_mode", object).text("mode");
            if (const auto* error = failed(mode)) return reply(*error);
            const bool dark = std::get<std::string>(mode) == "dark";
            for (const std::string& window : shell_.window_labels()) shell_.set_dark(window, dark);
            reply(json(nullptr));
        });
    } else if (command == "set_zoom") {
        const auto percent = args.number("percent");
        if (const auto* error = failed(percent)) return reply(*error);
        const double factor = std::clamp(std::get<double>(percent) / 100.0, 0.3, 2.0);
        if (auto error = shell_.set_zoom(label, factor)) return reply(Error{"Failed to set zoom: " + error->message});
        reply(json(nullptr));
    } else if (command == "webview_navigate") {
        const auto action = args.text("action");
        if (const auto* error = failed(action)) return reply(*error);
        navigate(label, std::get<std::string>(action), reply);
    } else if (command == "set_title_bar_color") {
        const auto red = args.byte("red");
        if (const auto* error = failed(red)) return reply(*error);
        const auto green = args.byte("green");
        if (const auto* error = failed(green)) return reply(*error);
        const auto blue = args.byte("blue");
        if (const auto* error = failed(blue)) return reply(*error);
        const Rgb color{std::get<std::uint8_t>(red), std::get<std::uint8_t>(green), std::get<std::uint8_t>(blue)};
        if (auto error = shell_.set_background_color(label, color))
            return reply(Error{"Failed to set the title bar color: " + error->message});
        remember_title_bar_color(state_.manifest, label, color);
        reply(json(nullptr));
    } else if (command == "quit_app") {
        quit_saving_window_state(shell_, !state_.config.windows.empty() && state_.first_window().fullscreen);
        reply(json(nullptr));
    } else if (command == "reveal_download") {
        const auto file = state_.last_download.get();
        if (!file) return reply(Error{"No finished download to show"});
        shell_.reveal_file(*file, [reply = std::move(reply)](Status outcome) {
            outcome ? reply(*outcome) : reply(json(nullptr));
        });
    } else if (command == "shell:open") {
        const auto url = args.text("url");
        if (const auto* error = failed(url)) return reply(*error);
        const std::string& address = std::get<std::string>(url);
        // Anything else could start a local program or open a local file.
        if (!opens_outside(address)) return reply(Error{"Only http, https, mailto and tel addresses can be opened"});
        if (auto error = shell_.open_external(address)) return reply(*error);
        reply(json(nullptr));
    } else if (command == "window:set_fullscreen") {
        const auto value = args.flag("value");
        if (const auto* error = failed(value)) return reply(*error);
        shell_.set_fullscreen(label, std::get<bool>(value));
        reply(json(nullptr));
    } else if (command == "window:is_fullscreen") {
        reply(json(shell_.is_fullscreen(label).value_or(false)));
    } else if (command == "window:theme") {
        reply(json(shell_.is_dark(label).value_or(false) ? "dark" : "light"));
    } else if (command == "window:set_resizable") {
        const auto value = args.flag("value");
        if (const auto* error = failed(value)) return reply(*error);
        shell_.set_resizable(label, std::get<bool>(value));
        reply(json(nullptr));
    } else {
        reply(Error{"Command " + command + " not found"});
    }
}

void CommandBridge::start_download(const std::string& label, const json& object, Reply reply) {
    // A task of its own: even its argument errors answer later, and the transfer never holds up the main thread.
    std::thread([this, label, object, reply = std::move(reply)] {
        const auto answer = [this, &reply](Result<json> result) {
            shell_.post([reply, result = std::move(result)] { reply(result); });
        };
        const auto params = Arguments("download_file", object)
                                .record("params", {"url", "filename"}, {"language", "user_agent", "page_url"});
        if (const auto* error = failed(params)) return answer(*error);
        const json& record = std::get<json>(params);
        const auto optional = [&record](const char* member) -> std::optional<std::string> {
            const auto found = record.find(member);
            return found != record.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
        };
        const DownloadFileParams request{.url = record["url"],
                                         .filename = record["filename"],
                                         .language = optional("language"),
                                         .user_agent = optional("user_agent"),
                                         .page_url = optional("page_url")};
        ShellDownloadWindow window(shell_, label);
        if (auto error = download_file(window, state_.last_download, state_.config.download_dir, request))
            return answer(*error);
        answer(json(nullptr));
    }).detach();
}

void CommandBridge::navigate(const std::string& label, const std::string& action, Reply& reply) {
    if (action == "reload") navigate_webview(shell_, label, WebviewNavigation::reload);
    else if (action == "back") navigate_webview(shell_, label, WebviewNavigation::back);
    else if (action == "forward") navigate_webview(shell_, label, WebviewNavigation::forward);
    else return reply(Error{"Unknown webview_navigate action '" + action + "' (expected reload|back|forward)"});
    reply(json(nullptr));
}

}  // namespace kelo
