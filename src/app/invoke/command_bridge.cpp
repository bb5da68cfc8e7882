/*
 * Takes command calls from pages, checks them and carries them out on the desktop. receive reads a
 * whole message, finds the calling window from the token in its "window" member, and wraps the
 * outcome as {"value": ...} or {"error": ...}; handle starts from a label and page already known.
 * Both go through handle_call, which checks the call's shape and the permission list before
 * dispatch picks the command. Many commands reply only after dispatch returns, from a posted task,
 * a coalesced change, a consent answer or a download job, so the reply travels with that later
 * step.
 */
#include "app/invoke/command_bridge.h"

#include <algorithm>
#include <memory>

#include "app/invoke/arguments.h"
#include "app/invoke/bridge_message.h"
#include "app/invoke/desktop_download_window.h"
#include "app/invoke/web_view_navigation.h"
#include "app/window/quit.h"
#include "app/window/session_state.h"
#include "util/log.h"
#include "util/url/url.h"

namespace kelo {

namespace {

using nlohmann::json;

// Returns a pointer to the error so a caller can test and reply in one line; the pointer is valid
// only while the result lives.
template <class T>
const Error* failed(const Result<T>& result) {
    return result.ok() ? nullptr : &result.error();
}

using WindowOperation = void (*)(const Desktop&, const std::string& label);

// The window object's operations that take nothing and answer null.
constexpr std::pair<std::string_view, WindowOperation> kWindowOperations[] = {
    {"window:close", [](const Desktop& desktop, const std::string& label) { desktop.windows.request_close(label); }},
    {"window:start_dragging",
     [](const Desktop& desktop, const std::string& label) { desktop.windows.start_dragging(label); }},
    {"window:toggle_maximize",
     [](const Desktop& desktop, const std::string& label) { desktop.windows.toggle_maximize(label); }},
    {"window:minimize", [](const Desktop& desktop, const std::string& label) { desktop.windows.minimize(label); }},
    {"webview:print", [](const Desktop& desktop, const std::string& label) { desktop.web_views.print(label); }},
};

// What a page is told when it tries to start another application on its own, in browsers' words.
constexpr const char* kNeedsAClick = "A user gesture is required to open another application";

// The address as it was understood, or nothing when another application must not get it.
std::optional<std::string> outside_address(const std::string& address) {
    const auto url = Url::try_parse(address);
    if (!url) return std::nullopt;
    const std::string& scheme = url->scheme();
    // Only these four schemes pass, so file: addresses and custom schemes give nothing.
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") return std::nullopt;
    // href is the address as the parser serialises it, which is what the opener gets.
    return url->href();
}

}  // namespace

CommandBridge::CommandBridge(Desktop desktop, AppState& state, PermissionList& permissions,
                             TransferOptions download_options)
    : desktop_(desktop), state_(state), permissions_(permissions), download_options_(std::move(download_options)) {}

void CommandBridge::receive(std::string_view message, std::function<void(const std::string&)> answer) {
    const json envelope = read_bridge_message(message);
    // A message that is not an object, or whose window member is absent or not a string, leaves
    // the caller unknown, and then label and page are empty strings for the permission check to
    // judge.
    const auto token = envelope.is_object() ? envelope.find("window") : envelope.end();
    std::optional<BridgeCaller> caller;
    if (token != envelope.end() && token->is_string())
        caller = desktop_.windows.bridge_caller(token->get<std::string>());
    const std::string label = caller ? caller->label : "";
    const std::string page = caller ? caller->page_url : "";
    // A static null stands in for an absent call, so handle_call rejects it with the not-a-command
    // message.
    static const json kNoCall;
    const auto found = envelope.is_object() ? envelope.find("call") : envelope.end();
    const json& call = found != envelope.end() ? *found : kNoCall;
    handle_call(label, page, call, [answer = std::move(answer)](Result<json> result) {
        // The outcome goes back to the page as JSON text: the value under "value", or the error's
        // message under "error".
        answer((result.ok() ? json{{"value", result.value()}} : json{{"error", result.error().message}}).dump());
    });
}

void CommandBridge::handle(const std::string& label, const std::string& page_url, std::string_view message,
                           Reply reply) {
    handle_call(label, page_url, read_bridge_message(message), std::move(reply));
}

void CommandBridge::handle_call(const std::string& label, const std::string& page_url, const json& call,
                                Reply reply) {
    if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
        reply(Error{"The bridge message is not a command call"});
        return;
    }
    const std::string command = call["command"].get<std::string>();
    // Permission is checked before any argument is read, so a refused call is never told what was
    // wrong with its arguments.
    if (!permissions_.allows(label, page_url, permission_for(command))) {
        reply(Error{"Command " + command + " not allowed by ACL"});
        return;
    }
    const auto args = call.find("args");
    // A call without args reads as an empty object, so required keys report as missing.
    dispatch(command, args != call.end() ? *args : json::object(), label, reply);
}

bool CommandBridge::user_acted(const std::string& label) {
    // Checked here, behind the page scripts' own checks, since a page can forge their messages.
    return state_.activation.consume(label, UserActivation::Clock::now());
}

void CommandBridge::show_badge(const DockBadge::Text& text) {
    // Posted to the main loop with the text copied, so the badge and the tray count change after
    // this call returns.
    desktop_.loop.post([this, text] {
        desktop_.services.set_badge(text);
        // Most panels show no launcher badge, so the tray icon carries the count as well.
        desktop_.status_area.show_tray_count(tray_count(text));
    });
}

void CommandBridge::dispatch(const std::string& command, const json& object, const std::string& label,
                             Reply& reply) {
    // Looked up first: these commands read no arguments and always answer null.
    for (const auto& [name, operation] : kWindowOperations) {
        if (name != command) continue;
        operation(desktop_, label);
        return reply(json(nullptr));
    }
    if (command == "window:maximize") {
        // The window manager may ignore it (sway leaves floating windows as they are): the page learns which.
        return desktop_.windows.maximize(label, [reply = std::move(reply)](Status applied) {
            applied.ok() ? reply(json(nullptr)) : reply(applied.error());
        });
    }
    // args refers to `object`, so it serves only the steps that run before dispatch returns; later
    // tasks make their own from a copy.
    const Arguments args(command, object);
    // The download reads its own arguments later, inside its job.
    if (command == "download_file") return start_download(label, object, std::move(reply));
    if (command == "send_notification") {
        // All four string members are required; silent may be a boolean or absent.
        const auto params = args.record("params", {"id", "title", "body", "icon"}, {}, {"silent"});
        if (const auto* error = failed(params)) return reply(*error);
        const json& record = params.value();
        // at() finds each member here, since record already confirmed every one of them is a
        // string.
        const auto member = [&](const char* name) { return record.at(name).get<std::string>(); };
        const NotificationParams notification{
            .id = member("id"), .title = member("title"), .body = member("body"), .icon = member("icon")};
        return notifications_.send(label, notification, std::move(reply));
    }
    if (command == "close_notification") {
        const auto id = args.text("id");
        if (const auto* error = failed(id)) return reply(*error);
        return notifications_.close(label, id.value(), std::move(reply));
    }
    if (command == "increment_dock_badge") {
        show_badge(badge_.increment());
        reply(json(nullptr));
    } else if (command == "set_dock_badge") {
        // An absent or null count reaches badge_.set as an empty optional.
        const auto count = args.optional_integer("count");
        if (const auto* error = failed(count)) return reply(*error);
        show_badge(badge_.set(count.value()));
        reply(json(nullptr));
    } else if (command == "set_dock_badge_label") {
        const auto text = args.optional_text("label");
        if (const auto* error = failed(text)) return reply(*error);
        const auto shown = badge_.set_label(text.value());
        // set_label can refuse the text itself, and that error goes to the page.
        if (const auto* error = failed(shown)) return reply(*error);
        show_badge(shown.value());
        reply(json(nullptr));
    } else if (command == "clear_dock_badge") {
        show_badge(badge_.clear());
        reply(json(nullptr));
    } else if (command == "update_theme_mode") {
        // A task: even its argument errors answer later.
        desktop_.loop.post([this, object, reply = std::move(reply)] {
            const auto mode = Arguments("update_theme_mode", object).text("mode");
            if (const auto* error = failed(mode)) return reply(*error);
            // Any mode other than "dark" asks for light, and the page gets null once the change
            // has run, whatever its status.
            dark_theme_.request(mode.value() == "dark", [reply](Status) { reply(json(nullptr)); });
        });
    } else if (command == "set_zoom") {
        const auto percent = args.number("percent");
        if (const auto* error = failed(percent)) return reply(*error);
        // The factor is held between 0.3 and 2.0: 150 percent gives 1.5, 250 gives 2.0 and 10
        // gives 0.3.
        const double factor = std::clamp(percent.value() / 100.0, 0.3, 2.0);
        if (auto zoomed = desktop_.web_views.set_zoom(label, factor); !zoomed.ok())
            return reply(Error{"Failed to set zoom: " + zoomed.error().message});
        reply(json(nullptr));
    } else if (command == "webview_navigate") {
        const auto action = args.text("action");
        if (const auto* error = failed(action)) return reply(*error);
        navigate(label, action.value(), reply);
    } else if (command == "set_title_bar_color") {
        const auto red = args.byte("red");
        if (const auto* error = failed(red)) return reply(*error);
        const auto green = args.byte("green");
        if (const auto* error = failed(green)) return reply(*error);
        const auto blue = args.byte("blue");
        if (const auto* error = failed(blue)) return reply(*error);
        const Rgb color{red.value(), green.value(), blue.value()};
        // Each window has its own coalesced change, so a page sending many colours in a row has
        // only the latest painted at most once per interval.
        title_bar_color(label).request(color, [reply = std::move(reply)](Status painted) {
            if (!painted.ok()) return reply(Error{"Failed to set the title bar color: " + painted.error().message});
            reply(json(nullptr));
        });
    } else if (command == "quit_app") {
        // The page scripts' quit key asks the pages first, as the menu's Quit does; a page's own call does not.
        const auto asked = args.flag("askPages");
        // An absent or non-boolean askPages counts as false rather than failing the call.
        const bool ask = asked.ok() && asked.value();
        // Fullscreen is taken from the first configured window; with no configured windows it is
        // false.
        const bool fullscreen = !state_.config.windows.empty() && state_.first_window().fullscreen;
        if (ask) quit_when_pages_agree(desktop_.windows, desktop_.loop, fullscreen);
        else quit_saving_window_state(desktop_.windows, desktop_.loop, fullscreen);
        reply(json(nullptr));
    } else if (command == "reveal_download") {
        const auto file = state_.last_download.get();
        // The download is checked before user_acted, so a call with nothing to show never reaches
        // the activation check.
        if (!file) return reply(Error{"No finished download to show"});
        if (!user_acted(label)) return reply(Error{kNeedsAClick});
        desktop_.services.reveal_file(*file, [reply = std::move(reply)](Status outcome) {
            outcome.ok() ? reply(json(nullptr)) : reply(outcome.error());
        });
    } else if (command == "shell:open") {
        const auto url = args.text("url");
        if (const auto* error = failed(url)) return reply(*error);
        // Anything else could start a local program or open a local file. The handler gets the
        // address as checked, never the text as written.
        const auto address = outside_address(url.value());
        if (!address) return reply(Error{"Only http, https, mailto and tel addresses can be opened"});
        if (!user_acted(label)) return reply(Error{kNeedsAClick});
        if (auto opened = desktop_.services.open_external(*address); !opened.ok()) return reply(opened.error());
        reply(json(nullptr));
    } else if (command == "window:set_fullscreen") {
        const auto value = args.flag("value");
        if (const auto* error = failed(value)) return reply(*error);
        desktop_.windows.set_fullscreen(label, value.value());
        reply(json(nullptr));
    } else if (command == "window:is_fullscreen") {
        // A window that is gone answers false, and for window:theme, light.
        reply(json(desktop_.windows.is_fullscreen(label).value_or(false)));
    } else if (command == "window:theme") {
        reply(json(desktop_.windows.is_dark(label).value_or(false) ? "dark" : "light"));
    } else if (command == "window:set_resizable") {
        const auto value = args.flag("value");
        if (const auto* error = failed(value)) return reply(*error);
        desktop_.windows.set_resizable(label, value.value());
        reply(json(nullptr));
    } else {
        reply(Error{"Command " + command + " not found"});
    }
}

void CommandBridge::start_download(const std::string& label, const json& object, Reply reply) {
    struct Call {
        std::string label;
        json object;
        Reply reply;
    };
    // Shared so that the consent callback, the job and answer all hold the same call and its one
    // reply.
    auto call = std::make_shared<Call>(Call{label, object, std::move(reply)});
    // The reply travels back to the main thread with the answer, so no part of the page's call
    // is let go on a worker.
    const auto answer = [this](Call& call, Result<json> result) {
        // The reply is moved out of the call, so answer is used once for each call.
        desktop_.loop.post([reply = std::move(call.reply), result = std::move(result)] { reply(result); });
    };
    // A task of its own: even its argument errors answer later, and the transfer never holds up the main thread.
    const auto job = [this, call, answer] {
        // url and filename are required strings; language, user_agent and page_url may be strings,
        // null or absent.
        const auto params = Arguments("download_file", call->object)
                                .record("params", {"url", "filename"}, {"language", "user_agent", "page_url"});
        if (const auto* error = failed(params)) return answer(*call, *error);
        const json& record = params.value();
        const auto optional = [&record](const char* member) -> std::optional<std::string> {
            const auto found = record.find(member);
            // An optional member that is null comes back as nothing.
            return found != record.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
        };
        const DownloadFileParams request{.url = record["url"],
                                         .filename = record["filename"],
                                         .language = optional("language"),
                                         .user_agent = optional("user_agent"),
                                         .page_url = optional("page_url")};
        DesktopDownloadWindow window(desktop_, call->label);
        const DownloadFiles files{state_.config.download_dir, state_.last_download, state_.download_names};
        TransferOptions options = download_options_;
        // The proxy is read from the config each time a download runs.
        options.proxy = configured_proxy(state_.config);
        const Status done = download_file(window, files, request, options);
        answer(*call, done.ok() ? Result<json>(json(nullptr)) : Result<json>(done.error()));
    };
    download_consent_.ask(label, [this, call, job, answer](bool allowed) {
        // A refusal replies directly rather than through answer, since no worker is involved.
        if (!allowed) return call->reply(Error{"The download was blocked: the page started it without a click"});
        // When the job cannot be queued it never runs, so answer replies in its place.
        if (auto queued = downloads_.submit(job); !queued.ok())
            answer(*call, Error{"Failed to start download: " + queued.error().message});
    });
}

CoalescedChange<Rgb>& CommandBridge::title_bar_color(const std::string& label) {
    // operator[] makes an empty slot for a new label; the change is built on first use and then
    // kept for that label.
    auto& change = title_bar_colors_[label];
    if (!change) {
        change = std::make_unique<CoalescedChange<Rgb>>(desktop_.loop, kCostlyChangeInterval, [this, label](const Rgb& color) {
            // The colour is remembered in the manifest only once the window has painted it; a
            // failure is passed to the waiting requests.
            if (auto painted = desktop_.windows.set_background_color(label, color); !painted.ok()) return painted;
            remember_title_bar_color(state_.manifest, label, color);
            return Status();
        });
    }
    return *change;
}

void CommandBridge::navigate(const std::string& label, const std::string& action, Reply& reply) {
    // Any of the three actions answers null; only an unknown action gets an error.
    if (action == "reload") navigate_web_view(desktop_.web_views, label, WebViewNavigation::reload);
    else if (action == "back") navigate_web_view(desktop_.web_views, label, WebViewNavigation::back);
    else if (action == "forward") navigate_web_view(desktop_.web_views, label, WebViewNavigation::forward);
    else return reply(Error{"Unknown webview_navigate action '" + action + "' (expected reload|back|forward)"});
    reply(json(nullptr));
}

}  // namespace kelo
