/*
 * Builds the app's menu bar and carries out its items. A table of the app's own items supplies
 * each one's id, label, accelerator and enabled state; the desktop's standard items take their
 * keys from a second table. Any key the page scripts already handle is flagged on its item so one
 * press does not act twice. app_menu assembles the submenus, adding New Window and the find items
 * only when asked. MenuHandler receives an own item's id or a standard item and applies it to the
 * focused window, else the main one, through web view calls, window calls or page script.
 */
#include "lib/app_menu.h"

#include <algorithm>

#include "app/invoke/web_view_navigation.h"
#include "app/window/window_builder.h"
#include "app/window/window_labels.h"
#include "util/page_call.h"
#include "util/url/url.h"

namespace kelo {

namespace {

// The app's own items, each declared once: what it is, its identifier, label and key.
enum class Own {
    // Every enumerator needs an entry in kOwnItems; own_item otherwise falls back to the first
    // entry.
    new_window, clear_cache_restart, paste_and_match_style, find, find_next, find_previous, copy_url, reload,
    zoom_in, zoom_out, zoom_reset, toggle_devtools, go_back, go_forward, go_home, always_on_top, project_page, print,
};

struct OwnItem {
    Own item;
    // The id is what on_item matches; it need not equal the enumerator's name, as project_page
    // shows.
    const char* id;
    const char* label;
    const char* accelerator;
    // Only toggle_devtools is listed as disabled.
    bool enabled = true;
};

// Order here does not matter: both lookups search the whole table.
constexpr OwnItem kOwnItems[] = {
    {Own::new_window, "new_window", "New Window", "CmdOrCtrl+N"},
    {Own::clear_cache_restart, "clear_cache_restart", "Clear Cache & Restart", "CmdOrCtrl+Shift+Backspace"},
    {Own::paste_and_match_style, "paste_and_match_style", "Paste and Match Style", "CmdOrCtrl+Shift+Option+V"},
    {Own::find, "find", "Find", "CmdOrCtrl+F"},
    {Own::find_next, "find_next", "Find Next", "CmdOrCtrl+G"},
    {Own::find_previous, "find_previous", "Find Previous", "CmdOrCtrl+Shift+G"},
    {Own::copy_url, "copy_url", "Copy URL", "CmdOrCtrl+L"},
    {Own::reload, "reload", "Reload", "CmdOrCtrl+R"},
    {Own::zoom_in, "zoom_in", "Zoom In", "CmdOrCtrl+="},
    {Own::zoom_out, "zoom_out", "Zoom Out", "CmdOrCtrl+-"},
    {Own::zoom_reset, "zoom_reset", "Actual Size", "CmdOrCtrl+0"},
    {Own::toggle_devtools, "toggle_devtools", "Toggle Developer Tools", "CmdOrCtrl+Option+I", false},
    {Own::go_back, "go_back", "Back", "CmdOrCtrl+["},
    {Own::go_forward, "go_forward", "Forward", "CmdOrCtrl+]"},
    {Own::go_home, "go_home", "Go Home", "CmdOrCtrl+Shift+H"},
    {Own::always_on_top, "always_on_top", "Toggle Always on Top", ""},
    {Own::project_page, "kelo_github_link", "Built with Kelo V", ""},  // the version follows
    {Own::print, "print", "Print…", "CmdOrCtrl+P"},
};

// The desktop's usual keys for the items it provides itself. Hide and Minimize get none: here a stray press
// would make the whole app vanish with nothing on screen to bring it back.
constexpr std::pair<StandardItem, const char*> kStandardKeys[] = {
    {StandardItem::quit, "CmdOrCtrl+Q"},        {StandardItem::close_window, "CmdOrCtrl+W"},
    {StandardItem::undo, "CmdOrCtrl+Z"},        {StandardItem::redo, "CmdOrCtrl+Shift+Z"},
    {StandardItem::cut, "CmdOrCtrl+X"},         {StandardItem::copy, "CmdOrCtrl+C"},
    {StandardItem::paste, "CmdOrCtrl+V"},       {StandardItem::select_all, "CmdOrCtrl+A"},
    {StandardItem::fullscreen, "F11"},
};

// The keys the page scripts' own tables act on here (navigation, zoom, window keys, fullscreen); the page gets
// every key first, so a menu accelerator on them would make one press act twice. The editing keys stay with
// the menu: the scripts take those only in fields, and there they consume the key.
constexpr std::string_view kPageKeys[] = {
    "CmdOrCtrl+R", "CmdOrCtrl+=", "CmdOrCtrl+-", "CmdOrCtrl+0", "CmdOrCtrl+[", "CmdOrCtrl+]",
    "CmdOrCtrl+L", "CmdOrCtrl+W", "CmdOrCtrl+Q", "F11",
};

// Exact string match: "CmdOrCtrl+R" is the page's, "CmdOrCtrl+Shift+R" would not be, and an empty
// key never is.
bool page_handles(std::string_view accelerator) {
    return std::find(std::begin(kPageKeys), std::end(kPageKeys), accelerator) != std::end(kPageKeys);
}

const OwnItem& own_item(Own item) {
    for (const OwnItem& entry : kOwnItems)
        if (entry.item == item) return entry;
    return kOwnItems[0];  // every Own has its entry
}

MenuItem separator() { return {}; }

MenuItem standard(StandardItem item, std::string label = "") {
    // Items without an entry, such as hide, minimize and about, get an empty accelerator.
    std::string accelerator;
    for (const auto& [standard, key] : kStandardKeys)
        if (standard == item) accelerator = key;
    // E.g. close_window's "CmdOrCtrl+W" is left to the page, while copy's "CmdOrCtrl+C" stays with
    // the menu.
    return {.kind = MenuItem::Kind::standard, .standard = item, .label = std::move(label), .accelerator = accelerator,
            .key_left_to_page = page_handles(accelerator)};
}

MenuItem own(Own item) {
    const OwnItem& entry = own_item(item);
    std::string label = entry.label;
    // The version is appended straight after "Built with Kelo V".
    if (item == Own::project_page) label += kKeloVersion;
    return {.kind = MenuItem::Kind::own, .id = entry.id, .label = std::move(label), .accelerator = entry.accelerator,
            .key_left_to_page = page_handles(entry.accelerator), .enabled = entry.enabled};
}

}  // namespace

std::vector<Submenu> app_menu(bool multi_window, bool enable_find) {
    using S = StandardItem;
    std::vector<Submenu> menu;

    // Hide gets no key, per the table above.
    menu.push_back({"Kelo", {standard(S::about, "Kelo"), separator(), standard(S::hide), separator(), standard(S::quit)}});

    Submenu file{"File", {}};
    // Assignment replaces the empty list, so New Window comes first only for multi-window apps.
    if (multi_window) file.items = {own(Own::new_window), separator()};
    file.items.insert(file.items.end(), {own(Own::print), separator(), standard(S::close_window), separator(),
                                         own(Own::clear_cache_restart)});
    menu.push_back(std::move(file));

    Submenu edit{"Edit",
                 {standard(S::undo), standard(S::redo), separator(), standard(S::cut), standard(S::copy),
                  standard(S::paste), own(Own::paste_and_match_style), standard(S::select_all), separator()}};
    // Without find, the Edit menu goes from Select All's separator straight to Copy URL.
    if (enable_find)
        edit.items.insert(edit.items.end(), {own(Own::find), own(Own::find_next), own(Own::find_previous), separator()});
    edit.items.push_back(own(Own::copy_url));
    menu.push_back(std::move(edit));

    // Reload and the zoom items carry keys the page handles, so those keys stay with the page.
    menu.push_back({"View",
                    {own(Own::reload), separator(), own(Own::zoom_in), own(Own::zoom_out), own(Own::zoom_reset),
                     separator(), standard(S::fullscreen), separator(), own(Own::toggle_devtools)}});
    menu.push_back({"Navigation", {own(Own::go_back), own(Own::go_forward), own(Own::go_home)}});
    // Close Window is offered here as well as in File; both reach the same handler.
    menu.push_back({"Window",
                    {standard(S::minimize), standard(S::maximize), separator(), own(Own::always_on_top), separator(),
                     standard(S::close_window)}});
    menu.push_back({"Help", {own(Own::project_page)}});
    return menu;
}

// The first focused window in window_labels order wins; otherwise the main window if it exists,
// else nothing, so an unfocused further window is never the target.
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
    const auto found = std::find_if(std::begin(kOwnItems), std::end(kOwnItems),
                                    [&id](const OwnItem& entry) { return entry.id == id; });
    // Unknown ids are ignored.
    if (found == std::end(kOwnItems)) return;
    const Own item = found->item;
    // These two need no window, so they are handled before looking for a target; the switch lists
    // them only as no-ops.
    if (item == Own::new_window) return open_new_window_();
    if (item == Own::project_page) {
        (void)desktop_.services.open_external(kKeloProjectPage);
        return;
    }
    const auto target = menu_target(desktop_.windows);
    if (!target) return;
    const std::string& label = *target;
    Windows& windows = desktop_.windows;
    WebViews& web_views = desktop_.web_views;
    // Results of the script calls are discarded; a failed call changes nothing.
    const auto call = [&](std::string_view function, std::initializer_list<std::string_view> arguments = {}) {
        (void)web_views.evaluate_script(label, page_call(function, arguments));
    };
    switch (item) {
        case Own::reload: return navigate_web_view(web_views, label, WebViewNavigation::reload);
        case Own::go_back: return navigate_web_view(web_views, label, WebViewNavigation::back);
        case Own::go_forward: return navigate_web_view(web_views, label, WebViewNavigation::forward);
        case Own::go_home: return go_home(label);
        case Own::zoom_in: return call("zoomIn");
        case Own::zoom_out: return call("zoomOut");
        // Zoom is reset by setting it to the string "100%".
        case Own::zoom_reset: return call("setZoom", {"100%"});
        case Own::print: return web_views.print(label);
        case Own::paste_and_match_style: return web_views.run_editing_command(label, EditingCommand::paste_as_plain_text);
        case Own::find: return call("window.keloFind?.open");
        case Own::find_next: return call("window.keloFind?.next");
        case Own::find_previous: return call("window.keloFind?.previous");
        case Own::copy_url:
            // The clipboard is written only when the current URL could be read.
            if (const auto url = web_views.current_url(label); url.ok())
                (void)desktop_.services.copy_to_clipboard(url.value());
            return;
        case Own::clear_cache_restart:
            // The loop restarts only once clearing has finished and succeeded; the callback
            // captures this, so the handler must still exist then.
            return web_views.clear_browsing_data(label, [this](Status cleared) {
                if (cleared.ok()) desktop_.loop.restart();
            });
        case Own::always_on_top:
            (void)windows.set_always_on_top(label, !windows.is_always_on_top(label).value_or(false));
            return;
        case Own::toggle_devtools:  // shown disabled: nothing to do
        case Own::new_window:
        case Own::project_page: return;
    }
}

void MenuHandler::go_home(const std::string& label) {
    // first_window is consulted only when some window is configured.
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
    // Quitting needs no target and ends the loop with code 0.
    if (item == S::quit) return desktop_.loop.exit(0);
    if (item == S::hide) {
        // Marked as the user's decision before hiding, as the activation shortcut does before
        // toggling.
        visibility_.mark_user_decided();
        visibility_.hide_all();
        return;
    }
    const auto target = menu_target(desktop_.windows);
    // About needs no window; without a target it gets an empty label.
    if (item == S::about) return desktop_.services.show_about("Kelo", target.value_or(""));
    // Every remaining item acts on a window, so without one nothing happens.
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
        // An unknown fullscreen state counts as off, so the toggle turns it on.
        case S::fullscreen: return windows.set_fullscreen(label, !windows.is_fullscreen(label).value_or(false));
        case S::minimize: return windows.minimize(label);
        case S::maximize: return windows.toggle_maximize(label);
        // Already handled above; listed so the switch names every StandardItem.
        case S::about:
        case S::hide:
        case S::quit: return;
    }
}

}  // namespace kelo
