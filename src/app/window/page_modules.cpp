/*
 * Holds the fixed table of page-script modules in the order windows install them, and answers
 * lookups over it. Each entry pairs a name with the frames it runs in, a predicate that decides
 * from a WindowConfig whether a window installs it, a function returning its compiled-in source,
 * and when it runs. page_modules hands out the whole table, so callers do their own filtering by
 * frames, predicate and timing. page_module finds one entry's source by name.
 */
#include "app/window/page_modules.h"

#include <algorithm>

namespace kelo {

// Generated from src/page_scripts/<name>.js, each ending with its sourceURL.
std::string_view page_script_popup_rules();
std::string_view page_script_sign_in_rules();
std::string_view page_script_frame_bridge();
std::string_view page_script_style_injector();
std::string_view page_script_find_panel();
std::string_view page_script_toast();
std::string_view page_script_fullscreen_bridge();
std::string_view page_script_fullscreen_keys();
std::string_view page_script_shared_functions();
std::string_view page_script_notification_bridge();
std::string_view page_script_notification_delivery();
std::string_view page_script_download_links();
std::string_view page_script_frame_links();
std::string_view page_script_link_routing();
std::string_view page_script_keyboard_shortcuts();
std::string_view page_script_context_menu();
std::string_view page_script_drag_strip();
std::string_view page_script_site_styles();
std::string_view page_script_theme_watcher();
std::string_view page_script_title_bar_color();

namespace {

using Frames = PageModule::Frames;
using When = PageModule::When;

// always installs a module whatever the configuration; finds installs only when the window enables
// the find panel.
bool always(const WindowConfig&) { return true; }
bool finds(const WindowConfig& window) { return window.enable_find; }
// Only a title bar that is there and painted by the page has a colour to sample.
bool paints_title_bar(const WindowConfig& window) { return window.transparent_title_bar && !window.hide_title_bar; }

// The install order is the order of this table. An entry that names no When runs at document
// start. Only the When an entry names, not its place, marks it as parsed, so document-start and
// parsed entries may sit side by side here.
constexpr PageModule kModules[] = {
    {"popup_rules", Frames::all, always, page_script_popup_rules},
    {"sign_in_rules", Frames::all, always, page_script_sign_in_rules},
    {"frame_bridge", Frames::all, always, page_script_frame_bridge},
    {"style_injector", Frames::top, always, page_script_style_injector},
    {"find_panel", Frames::top, finds, page_script_find_panel, When::parsed},
    {"toast", Frames::top, always, page_script_toast, When::parsed},
    {"fullscreen_bridge", Frames::top, always, page_script_fullscreen_bridge, When::parsed},
    {"shared_functions", Frames::top, always, page_script_shared_functions},
    {"fullscreen_keys", Frames::top, always, page_script_fullscreen_keys},
    {"notification_bridge", Frames::top, always, page_script_notification_bridge},
    {"notification_delivery", Frames::top, always, page_script_notification_delivery, When::parsed},
    {"frame_links", Frames::top, always, page_script_frame_links},
    {"download_links", Frames::top, always, page_script_download_links, When::parsed},
    {"link_routing", Frames::top, always, page_script_link_routing, When::parsed},
    {"keyboard_shortcuts", Frames::top, always, page_script_keyboard_shortcuts, When::parsed},
    {"context_menu", Frames::top, always, page_script_context_menu, When::parsed},
    {"drag_strip", Frames::top, always, page_script_drag_strip, When::parsed},
    {"site_styles", Frames::top, always, page_script_site_styles, When::parsed},
    {"theme_watcher", Frames::top, always, page_script_theme_watcher, When::parsed},
    {"title_bar_color", Frames::top, paints_title_bar, page_script_title_bar_color, When::parsed},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run of the program.
std::span<const PageModule> page_modules() { return kModules; }

// Linear search by exact, case-sensitive name: page_module("toast") gives page_script_toast()'s
// text, while "Toast" gives an empty view.
std::string_view page_module(std::string_view name) {
    const auto found = std::find_if(std::begin(kModules), std::end(kModules),
                                    [name](const PageModule& module) { return module.name == name; });
    // An empty result can mean either no such module or a module whose source is empty; callers
    // cannot tell these apart.
    return found == std::end(kModules) ? std::string_view() : found->source();
}

}  // namespace kelo
