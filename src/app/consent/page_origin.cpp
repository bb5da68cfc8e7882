/*
 * Decides which origin a window should display for the page it shows.
 */
#include "app/consent/page_origin.h"

#include "app/window/own_page.h"
#include "app/window/window_builder.h"
#include "util/site.h"
#include "util/url/url.h"

namespace kelo {

std::optional<PageOrigin> page_origin_to_show(const WindowConfig& entry, const std::string& address) {
    const auto page = Url::try_parse(address);
    if (!page || page->scheme() == "about" || page->scheme() == kLocalContentScheme || page->scheme() == kOwnPageScheme)
        return std::nullopt;
    if (entry.url_type == "web") {
        if (const auto site = Url::try_parse(entry.url); site && same_site(*page, *site)) return std::nullopt;
    }
    const std::string origin = page->origin();
    // An opaque one (data:, blob: of one) has no host to name.
    return PageOrigin{.origin = origin == "null" ? page->scheme() + ":" : origin, .secure = page->scheme() == "https"};
}

}  // namespace kelo
