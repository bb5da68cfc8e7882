/*
 * Renders the HTML for an own page from an OwnPage record. words_for picks a headline and a
 * reason, keyed on the stop reason for a stopped page and on the load failure otherwise.
 * own_page_html escapes each piece of text it inserts and shortens the address and the engine
 * message to kShownLength. It ends with a button leading to retry_address, labelled Reload for a
 * stopped page and Retry otherwise.
 */
#include "app/window/own_page_html.h"

#include "util/html_text.h"

namespace kelo {

namespace {

// Long enough for any address a person reads; a site can make them megabytes long.
constexpr std::size_t kShownLength = 300;

struct Words {
    const char* headline;
    const char* reason;
};

// Every failure except certificate and offline shares one headline; only the reason names the
// cause.
Words words_for(LoadFailure failure) {
    switch (failure) {
        case LoadFailure::name_not_resolved:
            return {"Can't reach this page", "The site's address could not be found. Check the address and your connection."};
        case LoadFailure::refused: return {"Can't reach this page", "The site refused the connection. It may be down for now."};
        case LoadFailure::timed_out: return {"Can't reach this page", "The site took too long to answer."};
        case LoadFailure::unreachable:
            return {"Can't reach this page", "The site cannot be reached from this network."};
        case LoadFailure::certificate:
            return {"Your connection is not private",
                    "The site's certificate is not valid, so the app did not connect to it."};
        case LoadFailure::offline:
            return {"You're offline", "Connect to the internet. The page loads again by itself once you are back online."};
        // other breaks out of the switch so that it shares the generic wording below with any
        // value outside the enumerators.
        case LoadFailure::other: break;
    }
    return {"Can't load this page", "Something went wrong while loading the page."};
}

Words words_for(PageStop stop) {
    if (stop == PageStop::out_of_memory)
        return {"This page stopped", "The page used too much memory and was stopped."};
    // crashed, like any stop other than out_of_memory, gets the generic wording.
    return {"This page stopped", "Something went wrong with the page, and it stopped."};
}

// Uses the Canvas and CanvasText system colours with color-scheme light dark, so the page follows
// the desktop's light or dark setting without any script.
constexpr const char* kStyle = R"(
:root { color-scheme: light dark; font-family: system-ui, sans-serif; }
body { margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center; background: Canvas; color: CanvasText; }
main { max-width: 34rem; padding: 2rem; }
.app { display: flex; align-items: center; gap: .6rem; opacity: .75; font-size: .95rem; }
.app img { width: 32px; height: 32px; }
h1 { font-size: 1.6rem; margin: 1.2rem 0 .6rem; }
p { line-height: 1.5; margin: .4rem 0; }
.address { font-family: monospace; overflow-wrap: anywhere; opacity: .8; }
.detail { font-size: .85rem; opacity: .6; overflow-wrap: anywhere; }
a.button { display: inline-block; margin-top: 1.4rem; padding: .55rem 1.4rem; border-radius: 6px; background: #3584e4; color: #fff; text-decoration: none; font-weight: 600; }
a.button:focus-visible { outline: 3px solid #99c1f1; outline-offset: 2px; }
)";

}  // namespace

std::string own_page_html(const OwnPage& page, std::string_view retry_address) {
    const bool stopped = page.kind == OwnPageKind::stopped;
    const Words words = stopped ? words_for(page.stop) : words_for(page.failure);
    std::string html = "<!doctype html>\n<html><head><meta charset=\"utf-8\">\n<title>";
    // The title joins the app name and the headline with an em dash written as UTF-8 bytes;
    // without an app name the headline stands alone.
    html += escape_html(page.app_name.empty() ? words.headline : page.app_name + " \xE2\x80\x94 " + words.headline);
    html += "</title>\n<meta name=\"viewport\" content=\"width=device-width\">\n<style>";
    html += kStyle;
    html += "</style></head>\n<body><main>\n<div class=\"app\">";
    // The icon is a data: address; escaping keeps any quote in it from closing the src attribute
    // early.
    if (page.icon) html += "<img alt=\"\" src=\"" + escape_html(*page.icon) + "\">";
    html += "<span>" + escape_html(page.app_name) + "</span></div>\n";
    html += "<h1>" + escape_html(words.headline) + "</h1>\n";
    html += "<p>" + escape_html(words.reason) + "</p>\n";
    // The address is shortened before it is escaped, so an entity is never cut in half.
    html += "<p class=\"address\">" + escape_html(shortened(page.address, kShownLength)) + "</p>\n";
    if (!page.engine_message.empty())
        html += "<p class=\"detail\">" + escape_html(shortened(page.engine_message, kShownLength)) + "</p>\n";
    // retry_address is escaped as well, since it goes inside an attribute.
    html += "<a class=\"button\" id=\"retry\" href=\"" + escape_html(retry_address) + "\">";
    html += stopped ? "Reload" : "Retry";
    html += "</a>\n</main></body></html>\n";
    return html;
}

}  // namespace kelo
