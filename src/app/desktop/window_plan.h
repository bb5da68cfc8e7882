#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelo {

enum class TitleBarStyle {
    Standard,     // the desktop's own title bar
    Transparent,  // a bar without title text, painted in the page's colour
    Overlay,      // no bar: the page draws to the top edge, the window buttons float over it
};

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

// How every web view of the app keeps its data; one setting for all windows.
struct WebDataSettings {
    bool private_browsing = false;  // nothing is kept after the app ends
    std::optional<std::string> proxy_url;
};

struct InitScript {
    std::string source;
    bool all_frames = false;  // else the top frame only
    std::string world;        // a script world of the app's own; empty: the page's
    bool once_parsed = false;  // installed right after DOMContentLoaded; else at document start
    bool configured = false;   // the user's own, from the config; else the app's
};

// The main window's sign-in handling: answers for the configured site's host only.
struct SignIn {
    std::string host;
    std::string address;  // loaded once the handling is in place
    bool basic_auth = false;
    bool ignore_certificate_errors = false;
};

// Everything the platform needs to make one window and its web view; every
// decision in it was taken by the core.
struct WindowPlan {
    std::string label;
    std::string start_url;
    std::string title;
    // The title then follows the page's, `title` standing in while the page has none.
    bool title_follows_page = false;
    std::string user_agent;
    bool resizable = true;
    bool maximized = false;
    double width = 0;   // inner size, logical pixels
    double height = 0;
    std::optional<std::pair<double, double>> min_size;
    bool always_on_top = false;
    TitleBarStyle title_bar = TitleBarStyle::Standard;
    bool dark = false;
    std::optional<Rgb> background;
    std::vector<InitScript> scripts;
    // A popup: the web view asked for by this window's page, which loads it itself and
    // keeps the page's window.open() object pointing at it.
    std::optional<std::string> opener;
    // When set, the window starts on about:blank and loads `sign_in->address` itself.
    std::optional<SignIn> sign_in;
    // The window whose web process this one's page runs in: one process serves the site's windows.
    std::optional<std::string> shares_process_with;
    // Hidden now and shown by the core once its page has loaded: the page may lay out and paint
    // while the window is still off screen, so that it comes up drawn.
    bool shown_when_loaded = false;
};

}  // namespace kelo
