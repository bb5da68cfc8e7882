#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/window/own_page.h"

namespace kelo::platform {

// The app's own pages a web context serves, each under an id of our making: a site can neither choose what
// one says nor, the scheme being registered local and display-isolated, load or frame one at all.
class OwnPages {
public:
    // Registers the scheme on the context, which then owns the pages. The pages show `icon` (the PNG built into
    // the program), else the icon theme's `icon_name`.
    static void register_on(WebKitWebContext* context, std::string app_name, std::string_view icon,
                            std::string icon_name);
    // Those of the context that shows this view; null when none was registered.
    static OwnPages* of(WebKitWebView* view);

    // The page under a new id, completed with the app's name and icon.
    std::string record(OwnPage page);
    // The page under an id already given, said anew.
    void replace(const std::string& id, OwnPage page);
    const OwnPage* find(const std::string& id) const;

private:
    OwnPages(std::string app_name, std::string_view icon, std::string icon_name)
        : app_name_(std::move(app_name)), built_in_icon_(icon), icon_name_(std::move(icon_name)) {}
    static void serve(WebKitURISchemeRequest* request, gpointer self);
    void complete(OwnPage& page);

    std::string app_name_;
    std::string_view built_in_icon_;
    std::string icon_name_;
    std::optional<std::optional<std::string>> icon_;  // looked up once, when first needed
    std::map<std::string, OwnPage> pages_;
    std::deque<std::string> order_;  // oldest first: the earliest go once there are many
};

}  // namespace kelo::platform
