/*
 * Answers the desktop's events for the app, wiring the command bridge, downloads, tray, menu and
 * visibility together over one shared AppState. on_setup runs once, in order, and stops at the
 * first failing step. Page loads clear the page's user activation and download consent, then
 * reveal windows. Close requests save the last address and may hide the main window.
 * Page-requested windows are admitted only for a user gesture whose recorded input is consumed;
 * they are kept in popups_ so their titles follow the shown site.
 */
#include "lib/application.h"

#include <algorithm>
#include <cctype>

#include "app/consent/page_origin.h"
#include "app/consent/sign_in_pages.h"
#include "app/window/session_state.h"
#include "app/window/window_builder.h"
#include "app/window/window_labels.h"
#include "util/log.h"
#include "util/url/url.h"

namespace kelo {

namespace {

// Compares the text before the first colon, case-insensitively: "About:blank" is an about address,
// while a string with no colon never is.
bool is_about(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "about";
}

// A popup's title: its host, or the whole address when it has none ("about:blank").
std::string popup_title(const std::string& url) {
    const auto parsed = Url::try_parse(url);
    const std::string host = parsed ? parsed->hostname() : "";
    return host.empty() ? url : host;
}

}  // namespace

// The app-wide switches come from the whole configuration. The per-window ones come from the first
// entry only, and keep their defaults (false or empty) when there is no entry.
StartupValues StartupValues::from(const KeloConfig& config) {
    StartupValues values;
    values.multi_instance = config.multi_instance;
    values.multi_window = config.multi_window;
    values.system_tray = config.system_tray.current();
    values.start_to_tray = starts_to_tray(config);
    if (config.windows.empty()) return values;
    const WindowConfig& entry = config.windows.front();
    values.hide_on_close = entry.hide_on_close;
    values.activation_shortcut = entry.activation_shortcut;
    values.fullscreen = entry.fullscreen;
    values.enable_find = entry.enable_find;
    values.restore_last_url = restores_last_url(entry);
    return values;
}

// Members are built in declaration order, so startup_ exists before visibility_ reads its
// fullscreen flag, and state_ exists before bridge_, web_view_downloads_ and menu_ take it.
Application::Application(Desktop desktop, Manifest manifest, KeloConfig config)
    : desktop_(desktop), startup_(StartupValues::from(config)),
      visibility_(desktop.windows, desktop.loop, startup_.fullscreen), state_(std::make_unique<AppState>()),
      bridge_(desktop, *state_, permissions_),
      web_view_downloads_(desktop, {state_->config.download_dir, state_->last_download, state_->download_names}),
      tray_(desktop, visibility_, startup_.fullscreen, [this] { open_new_window(); }),
      menu_(desktop, *state_, visibility_, [this] { open_new_window(); }) {
    // The documents move in only here, after startup_ was computed from config in the initializer
    // list. Reading config after this line would see a moved-from value.
    state_->manifest = std::move(manifest);
    state_->config = std::move(config);
}

Status Application::on_setup() {
    // The app's own pages may call the commands; so may the configured site's.
    auto capability = parse_capability(capability_document());
    // A capability document that does not parse fails setup before anything is shown.
    if (!capability.ok()) return capability.status();
    permissions_.add(Grant{.capability = capability.value()});
    if (auto granted = grant_configured_origins(permissions_, state_->config); !granted.ok()) return granted;
    MenuEvents menu_events{.own_item = [this](const std::string& id) { menu_.on_item(id); },
                           .standard_item = [this](StandardItem item) { menu_.on_standard_item(item); }};
    // The always-on-top item is offered only when the display can keep a window above others.
    auto menu = app_menu(startup_.multi_window, startup_.enable_find, desktop_.windows.can_keep_on_top());
    if (auto set = desktop_.services.set_app_menu(menu, std::move(menu_events)); !set.ok()) return set;
    // The rest follows the first page's request: the engine starts its processes meanwhile, and none of it is
    // needed before the main loop turns again, which the page's first word waits for.
    if (auto opened = open_configured_window(desktop_.windows, *state_, kMainLabel); !opened.ok()) return opened;
    // Asked before the page can raise a notification: the server's answer should be in by then.
    bridge_.notifications().install();
    // A disabled tray still removes any icon made under kTrayId.
    if (startup_.system_tray) {
        TrayEvents events{.menu_item = [this](const std::string& id) { tray_.on_menu_item(id); },
                          .icon = [this](const TrayIconEvent& event) { tray_.on_icon_event(event); }};
        auto built = build_tray(desktop_, state_->config, state_->manifest.product_name, std::move(events));
        if (!built.ok()) return built;
    } else {
        desktop_.status_area.remove_tray(kTrayId);
    }
    if (!startup_.activation_shortcut.empty())
        activation_shortcut_ = ActivationShortcut::set_up(desktop_.services, visibility_, startup_.activation_shortcut,
                                                        state_->manifest.product_name);
    // When the app starts to the tray, no fallback reveal is armed, so the main window stays
    // hidden until asked for.
    if (!startup_.start_to_tray) visibility_.arm_fallback_reveal(kMainLabel);
    return {};
}

void Application::on_page_loaded(const std::string& label, const std::string& url) {
    // about: pages change nothing: activation, download consent and visibility stay as they were.
    if (is_about(url)) return;
    // A new document starts without leave to act: a click on the last one was not for it.
    state_->activation.forget(label);
    bridge_.download_consent().page_changed(label);
    if (label == kMainLabel) {
        // The main window is revealed only once, and never on its own when the app starts to the
        // tray.
        if (!startup_.start_to_tray) visibility_.reveal_once(label);
    } else if (is_further_window(label)) {
        visibility_.reveal_window(label);
    }
}

void Application::on_address_changed(const std::string& label, const std::string& url) {
    // Without a window entry there is no first window to decide which origin to show.
    if (state_->config.windows.empty()) return;
    desktop_.windows.show_page_origin(label, page_origin_to_show(state_->first_window(), url));
    // A popup is named after the site it shows, wherever the page sends it.
    if (popups_.contains(label) && !is_about(url)) desktop_.windows.set_title(label, popup_title(url));
}

bool Application::on_close_requested(const std::string& label) {
    // Returns true only when the main window was hidden instead of closed. The last address is
    // saved first, so hiding records it too.
    if (label != kMainLabel) return false;
    if (startup_.restore_last_url) save_last_url(desktop_, state_->manifest);
    if (!startup_.hide_on_close) return false;
    visibility_.mark_user_decided();
    visibility_.close_to_hide(label);
    return true;
}

void Application::on_exit() {
    // Saved again at exit, since the app may end without a close request for the main window.
    if (startup_.restore_last_url) save_last_url(desktop_, state_->manifest);
}

void Application::on_bridge_call(std::string_view message, std::function<void(const std::string&)> answer) {
    bridge_.receive(message, std::move(answer));
}

void Application::on_download_started(const std::string& label, const std::string& address,
                                      const std::optional<std::string>& proposed,
                                      std::function<void(std::optional<std::filesystem::path>)> choose) {
    // The download waits for consent. The captures are copies, because the answer may come later.
    // A refusal hands choose nothing, and on_start is then never called.
    bridge_.download_consent().ask(label, [this, label, address, proposed, choose = std::move(choose)](bool allowed) {
        choose(allowed ? web_view_downloads_.on_start(label, address, proposed) : std::nullopt);
    });
}

void Application::on_held_downloads_answer(const std::string& label, bool allow) {
    bridge_.download_consent().answer(label, allow);
}

void Application::on_download_finished(const std::string& label, const std::string& address,
                                       const std::optional<std::filesystem::path>& written, bool success) {
    web_view_downloads_.on_finish(label, address, written, success);
}

void Application::on_second_launch() {
    visibility_.show_main_for_second_launch(startup_.multi_window, [this] { open_new_window(); });
}

void Application::open_new_window() {
    const std::string label = next_window_label(*state_);
    // A failed open is dropped silently. Otherwise the window is revealed after the fallback
    // delay, unless it was closed by then.
    if (!open_configured_window(desktop_.windows, *state_, label).ok()) return;
    desktop_.loop.run_after(Visibility::kFallbackReveal, [this, label] {
        if (desktop_.windows.has_window(label)) visibility_.reveal_window(label);
    });
}

void Application::on_user_input(const std::string& label) {
    state_->activation.note_input(label, UserActivation::Clock::now());
}

std::optional<std::string> Application::on_new_window_request(const std::string& opener, const PopupRequest& popup) {
    const std::string& url = popup.url;
    const auto parsed = Url::try_parse(url);
    // Checked on the parsed form, so only an about: scheme with the path "blank" counts.
    const bool blank = parsed && parsed->scheme() == "about" && parsed->pathname() == "blank";
    // Sign-in popups keep their opener, which the identity provider's page posts its answer to.
    const bool sign_in = parsed && is_sign_in_popup(*parsed, popup.name);
    // With the first entry's new_window off, only blank and sign-in popups may open.
    if (state_->config.windows.empty() || !(state_->first_window().new_window || blank || sign_in)) return std::nullopt;
    // One window for one click: the engine vouches that input started the request, our own record of
    // that input lets it open one window only.
    if (!popup.user_gesture || !state_->activation.consume(opener, UserActivation::Clock::now())) return std::nullopt;
    const std::string label = next_window_label(*state_);
    const WindowRequest request{.start = url, .start_is_absolute = true, .label = label, .visible = true,
                                .opener = opener};
    // A failed build is logged and the request refused, so the page gets no window.
    if (auto built = build_window(desktop_.windows, *state_, request); !built.ok()) {
        log_line("Failed to open requested window: " + built.error().message);
        return std::nullopt;
    }
    visibility_.fullscreen_on_first_show(label);
    // Recorded so that later address changes retitle this window.
    popups_.insert(label);
    desktop_.windows.set_title(label, popup_title(url));
    desktop_.windows.focus(label);
    return label;
}

}  // namespace kelo
