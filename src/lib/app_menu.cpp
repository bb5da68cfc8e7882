#include "lib/app_menu.h"

#include "app/invoke/web_view_navigation.h"
#include "app/window/window_builder.h"
#include "app/window/window_labels.h"
#include "util/page_call.h"
#include "util/url/url.h"

namespace kelo {

namespace {

MenuItem separator() { return {}; }

MenuItem standard(StandardItem item, std::string label = "") {
    return {.kind = MenuItem::Kind::standard, .standard = item, .label = std::move(label)};
}

MenuItem own(std::string id, std::string label, std::string accelerator = "", bool enabled = true) {
    return {.kind = MenuItem::Kind::own, .id = std::move(id), .label = std::move(label),
            .accelerator = std::move(accelerator), .enabled = enabled};
}

}  // namespace

std::vector<Submenu> app_menu(bool multi_window, bool enable_find) {
    using S = StandardItem;
    std::vector<Submenu> menu;

    menu.push_back({"Kelo", {standard(S::about, "Kelo"), separator(), standard(S::hide), separator(), standard(S::quit)}});

    Submenu file{"File", {}};
    if (multi_window) file.items = {own("new_window", "New Window", "CmdOrCtrl+N"), separator()};
    file.items.insert(file.items.end(), {standard(S::close_window), separator(),
                                         own("clear_cache_restart", "Clear Cache & Restart", "CmdOrCtrl+Shift+Backspace")});
    menu.push_back(std::move(file));

    Submenu edit{"Edit",
                 {standard(S::undo), standard(S::redo), separator(), standard(S::cut), standard(S::copy),
                  standard(S::paste), own("paste_and_match_style", "Paste and Match Style", "CmdOrCtrl+Shift+Option+V"),
                  standard(S::select_all), separator()}};
    if (enable_find)
        edit.items.insert(edit.items.end(), {own("find", "Find", "CmdOrCtrl+F"), own("find_next", "Find Next", "CmdOrCtrl+G"),
                                             own("find_previous", "Find Previous", "CmdOrCtrl+Shift+G"), separator()});
    edit.items.push_back(own("copy_url", "Copy URL", "CmdOrCtrl+L"));
    menu.push_back(std::move(edit));

    menu.push_back({"View",
                    {own("reload", "Reload", "CmdOrCtrl+R"), separator(), own("zoom_in", "Zoom In", "CmdOrCtrl+="),
                     own("zoom_out", "Zoom Out", "CmdOrCtrl+-"), own("zoom_reset", "Actual Size", "CmdOrCtrl+0"),
                     separator(), standard(S::fullscreen), separator(),
                     own("toggle_devtools", "Toggle Developer Tools", "CmdOrCtrl+Option+I", false)}});
    menu.push_back({"Navigation",
                    {own("go_back", "Back", "CmdOrCtrl+["), own("go_forward", "Forward", "CmdOrCtrl+]"),
                     own("go_home", "Go Home", "CmdOrCtrl+Shift+H")}});
    menu.push_back({"Window",
                    {standard(S::minimize), standard(S::maximize), separator(), own("always_on_top", "Toggle Always on Top"),
                     separator(), standard(S::close_window)}});
    menu.push_back({"Help", {own("kelo_github_link", std::string("Built with Kelo V") + kKeloVersion)}});
    return menu;
}

std::optional<std::string> menu_target(const Windows& windows) {
    for (const std::string& label : windows.window_labels())
        if (windows.has_keyboard_focus(label)) return label;
    if (windows.has_window(kMainLabel)) return std::string(kMainLabel);
    return std::nullopt;
}

MenuHandler::MenuHandler(Desktop desktop, const AppState& state, Visibility& visibility,
                         std::function<void()> open_new_window)
    : desktop_(desktop), state_(state), visibility_(visibility), open_new_window_(std::move(open_new_window)) {}

void MenuHandler::on_item(const std::string& id) {
    if (id == "new_window") return open_new_window_();
    if (id == "kelo_github_link") {
        (void)desktop_.services.open_external(kKeloProjectPage);
        return;
    }
    const auto target = menu_target(desktop_.windows);
    if (!target) return;
    const std::string& label = *target;
    WebViews& web_views = desktop_.web_views;
    const auto call = [&](std::string_view function, std::initializer_list<std::string_view> arguments = {}) {
        (void)web_views.evaluate_script(label, page_call(function, arguments));
    };

    if (id == "reload") {
        navigate_web_view(web_views, label, WebViewNavigation::reload);
    } else if (id == "go_back") {
        navigate_web_view(web_views, label, WebViewNavigation::back);
    } else if (id == "go_forward") {
        navigate_web_view(web_views, label, WebViewNavigation::forward);
    } else if (id == "go_home") {
        go_home(label);
    } else if (id == "zoom_in") {
        call("zoomIn");
    } else if (id == "zoom_out") {
        call("zoomOut");
    } else if (id == "zoom_reset") {
        call("setZoom", {"100%"});
    } else if (id == "paste_and_match_style") {
        call("triggerPasteAsPlainText");
    } else if (id == "find") {
        call("window.keloFind?.open");
    } else if (id == "find_next") {
        call("window.keloFind?.next");
    } else if (id == "find_previous") {
        call("window.keloFind?.previous");
    } else if (id == "copy_url") {
        if (const auto url = web_views.current_url(label); url.ok()) (void)desktop_.services.copy_to_clipboard(url.value());
    } else if (id == "clear_cache_restart") {
        web_views.clear_browsing_data(label, [this](Status cleared) {
            if (cleared.ok()) desktop_.loop.restart();
        });
    } else if (id == "always_on_top") {
        Windows& windows = desktop_.windows;
        (void)windows.set_always_on_top(label, !windows.is_always_on_top(label).value_or(false));
    }
    // toggle_devtools and anything unknown: nothing.
}

void MenuHandler::go_home(const std::string& label) {
    if (!state_.config.windows.empty()) {
        const WindowConfig& entry = state_.first_window();
        std::optional<Url> home;
        if (entry.url_type == "web") home = Url::try_parse(entry.url);
        else if (entry.url_type == "local") home = Url::try_parse(kLocalContentBase + entry.url);
        if (home) {
            (void)desktop_.web_views.navigate(label, home->href());
            return;
        }
    }
    // No usable configured address: the page's own copy of the configuration decides.
    (void)desktop_.web_views.evaluate_script(label, "window.location.href = window.keloConfig.url");
}

void MenuHandler::on_standard_item(StandardItem item) {
    using S = StandardItem;
    if (item == S::quit) return desktop_.loop.exit(0);
    if (item == S::hide) {
        visibility_.mark_user_decided();
        visibility_.hide_all();
        return;
    }
    const auto target = menu_target(desktop_.windows);
    if (item == S::about) return desktop_.services.show_about("Kelo", target.value_or(""));
    if (!target) return;
    const std::string& label = *target;
    Windows& windows = desktop_.windows;
    WebViews& web_views = desktop_.web_views;
    switch (item) {
        case S::close_window: return windows.request_close(label);
        case S::undo: return web_views.run_editing_command(label, EditingCommand::undo);
        case S::redo: return web_views.run_editing_command(label, EditingCommand::redo);
        case S::cut: return web_views.run_editing_command(label, EditingCommand::cut);
        case S::copy: return web_views.run_editing_command(label, EditingCommand::copy);
        case S::paste: return web_views.run_editing_command(label, EditingCommand::paste);
        case S::select_all: return web_views.run_editing_command(label, EditingCommand::select_all);
        case S::fullscreen: return windows.set_fullscreen(label, !windows.is_fullscreen(label).value_or(false));
        case S::minimize: return windows.minimize(label);
        case S::maximize: return windows.toggle_maximize(label);
        case S::about:
        case S::hide:
        case S::quit: return;
    }
}

}  // namespace kelo
