#include "app/window/window_builder.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/config/config_check.h"
#include "app/config/window_config_json.h"
#include "app/window/app_folders.h"
#include "app/window/page_modules.h"
#include "app/window/session_state.h"
#include "app/window/window_labels.h"
#include "app/window/window_title.h"
#include "util/site.h"
#include "util/url/url.h"

namespace kelo {

namespace {

// Configured text is resolved against the app's own content, so http(s) stays as written.
std::string resolve_configured(const std::string& text) {
    const auto base = Url::try_parse(kLocalContentBase);
    const auto url = Url::try_parse(text, base ? &*base : nullptr);
    return url ? url->href() : text;
}

TitleBarStyle title_bar_style(const WindowConfig& entry) {
    if (entry.hide_title_bar) return TitleBarStyle::Overlay;
    if (entry.transparent_title_bar) return TitleBarStyle::Transparent;
    return TitleBarStyle::Standard;
}

// The configured site's registrable domain for the page scripts, which have no Public Suffix List of their
// own; empty for the app's own pages. Fixed, so a page cannot widen what counts as its site.
std::string site_script(const WindowConfig& entry) {
    const auto url = entry.url_type == "web" ? Url::try_parse(entry.url) : std::nullopt;
    const std::string site = url ? registrable_domain(url->hostname()) : "";
    return "Object.defineProperty(window, \"keloSite\", {value: " + nlohmann::json(site).dump() + "})";
}

// A module's source without the sourceURL line it ends with.
std::string_view without_source_url(std::string_view source) {
    const auto at = source.rfind("\n//# sourceURL=");
    return at == std::string_view::npos ? source : source.substr(0, at + 1);
}

std::vector<InitScript> init_scripts(const AppState& state, const WindowConfig& entry) {
    std::vector<InitScript> scripts;
    if (state.manifest.global_bridge) {
        scripts.push_back({std::string(bridge_shim()), false});
        scripts.push_back({std::string(bridge_relay()), false, kBridgeWorld});
    }
    // What every frame runs is one script, in the order written: each script the engine runs in a fresh frame
    // has a cost of its own, and a page may hold many frames.
    std::string every_frame =
        "window.keloConfig = " + window_config_json(entry) + "\n;\n" + site_script(entry) + "\n;\n";
    for (const PageModule& module : page_modules())
        if (module.installed(entry) && module.frames == PageModule::Frames::all)
            every_frame.append(without_source_url(module.source())).append(";\n");
    scripts.push_back({every_frame + "//# sourceURL=kelo/every_frame.js\n", true});
    for (const PageModule& module : page_modules())
        if (module.installed(entry) && module.frames == PageModule::Frames::top)
            scripts.push_back({.source = std::string(module.source()),
                               .once_parsed = module.when == PageModule::When::parsed});
    if (const auto& extra = state.config.extra_init_script; extra && !extra->empty())
        scripts.push_back({.source = *extra, .configured = true});
    return scripts;
}

}  // namespace

Result<WindowPlan> window_plan(const AppState& state, const WindowRequest& request,
                               const std::optional<MonitorSize>& monitor) {
    const KeloConfig& config = state.config;
    if (auto folder = ensure_app_config_folder(state.manifest, config); !folder.ok()) return folder.error();
    if (config.windows.empty()) return Error{std::string(kNoWindowMessage)};
    const WindowConfig& entry = config.windows.front();
    const bool main = request.label == kMainLabel;

    std::optional<std::string> restored;
    if (main && restores_last_url(entry)) restored = read_last_url(state.manifest);

    WindowPlan plan;
    plan.label = request.label;
    plan.start_url = restored                    ? *restored
                     : request.start_is_absolute ? request.start
                                                 : resolve_configured(request.start);
    const WindowTitle title = window_title(entry, state.manifest.product_name, request.opener.has_value());
    plan.title = title.text;
    plan.title_follows_page = title.follows_page;
    plan.user_agent = config.user_agent.current();
    plan.resizable = entry.resizable;
    plan.maximized = entry.maximize;
    plan.width = entry.width;
    plan.height = entry.height;
    if (monitor && monitor->width > 0 && monitor->height > 40) {
        plan.width = std::min(entry.width, monitor->width);
        plan.height = std::min(entry.height, monitor->height - 40);
    }
    if (entry.min_width > 0 || entry.min_height > 0)
        plan.min_size = {{entry.min_width > 0 ? entry.min_width : entry.width,
                          entry.min_height > 0 ? entry.min_height : entry.height}};
    plan.always_on_top = entry.always_on_top;
    plan.title_bar = title_bar_style(entry);
    plan.dark = entry.dark_mode;
    if (main && plan.title_bar == TitleBarStyle::Transparent) plan.background = read_title_bar_color(state.manifest);
    plan.scripts = init_scripts(state, entry);
    plan.opener = request.opener;
    plan.shares_process_with = request.shares_process_with;
    plan.shown_when_loaded = request.shown_when_loaded && !request.visible;
    // The handling must be in place before the site's first request, so the site loads after it.
    if (main && entry.url_type == "web" && (config.basic_auth || entry.ignore_certificate_errors)) {
        if (const auto address = Url::try_parse(plan.start_url); address && !address->hostname().empty()) {
            plan.sign_in = SignIn{.host = address->bare_hostname(),  // as challenges name it
                                  .address = plan.start_url,
                                  .basic_auth = config.basic_auth,
                                  .ignore_certificate_errors = entry.ignore_certificate_errors};
            plan.start_url = "about:blank";
        }
    }
    return plan;
}

WebDataSettings web_data_settings(const KeloConfig& config) {
    WebDataSettings settings;
    settings.private_browsing = !config.windows.empty() && config.windows.front().incognito;
    settings.proxy_url = configured_proxy(config);
    return settings;
}

Status build_window(Windows& windows, const AppState& state, const WindowRequest& request) {
    auto plan = window_plan(state, request, windows.primary_monitor());
    if (!plan.ok()) return plan.status();
    if (auto created = windows.create_window(plan.value()); !created.ok()) return created;
    if (request.visible) windows.show(request.label);
    return {};
}

Status open_configured_window(Windows& windows, const AppState& state, const std::string& label) {
    if (state.config.windows.empty()) return Error{std::string(kNoWindowMessage)};
    const WindowConfig& entry = state.first_window();
    if (entry.url_type != "web" && entry.url_type != "local")
        return Error{"url_type must be 'web' or 'local', got '" + entry.url_type + "'"};
    const bool main = label == kMainLabel;
    // Further windows are revealed on their page's load; the main one too, unless it starts in the tray.
    // They run in the main window's web process: a process more for each window of the same site
    // would cost some 30 MiB each and buy only that a page stuck in one window leaves the others.
    return build_window(windows, state,
                        {.start = entry.url,
                         .label = label,
                         .visible = false,
                         .shown_when_loaded = !main || !starts_to_tray(state.config),
                         .shares_process_with = main ? std::nullopt : std::optional<std::string>(kMainLabel)});
}

}  // namespace kelo
