/*
 * Serves the app's own HTML pages from a custom scheme on a web context. register_on attaches one
 * OwnPages object to the context, record and replace store pages under random ids, and serve
 * renders the page that an address names. Each stored page gets the app name and an icon as a PNG
 * data: address, worked out once. Only the newest pages are kept; an unknown id, or an address
 * that is not a page, ends in a not-found error.
 */
#include "platform/own_page_scheme.h"

#include <gtk/gtk.h>

#include "app/window/own_page_html.h"
#include "platform/random_token.h"
#include "util/log.h"

namespace kelo::platform {

namespace {

// Key under which the context holds its OwnPages; of() reads it back.
constexpr const char* kDataKey = "kelo-own-pages";
// Windows keep one page each at a time; this leaves room for going back to a few.
constexpr std::size_t kKept = 32;
constexpr int kIconSize = 64;

// Lets the page use the PNG as an image source without loading anything; the base64 buffer is
// freed on return.
std::string png_address(const void* png, gsize size) {
    g_autofree gchar* base64 = g_base64_encode(static_cast<const guchar*>(png), size);
    return std::string("data:image/png;base64,") + base64;
}

// The app's icon as the desktop has it installed, as a data: address; none when it has none.
std::optional<std::string> installed_icon(const std::string& name) {
    if (name.empty() || !gdk_screen_get_default()) return std::nullopt;
    GError* error = nullptr;
    // The forced size makes the page get 64 pixels whatever sizes the theme installs.
    g_autoptr(GdkPixbuf) icon = gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), name.c_str(), kIconSize,
                                                         GTK_ICON_LOOKUP_FORCE_SIZE, &error);
    g_clear_error(&error);
    if (!icon) return std::nullopt;
    gchar* png = nullptr;
    gsize size = 0;
    if (!gdk_pixbuf_save_to_buffer(icon, &png, &size, "png", &error, nullptr)) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::string address = png_address(png, size);
    g_free(png);
    return address;
}

void refuse(WebKitURISchemeRequest* request) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

}  // namespace

void OwnPages::register_on(WebKitWebContext* context, std::string app_name, std::string_view icon,
                           std::string icon_name) {
    auto* pages = new OwnPages(std::move(app_name), icon, std::move(icon_name));
    // The context's data owns the pages and deletes them when the context is finalized, so the
    // pointer serve receives lives as long as the context.
    g_object_set_data_full(G_OBJECT(context), kDataKey, pages, [](gpointer data) { delete static_cast<OwnPages*>(data); });
    webkit_web_context_register_uri_scheme(context, kOwnPageScheme, serve, pages, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Local: no site may navigate to it or load it. Display-isolated: only its own pages may show its addresses.
    webkit_security_manager_register_uri_scheme_as_local(security, kOwnPageScheme);
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, kOwnPageScheme);
}

OwnPages* OwnPages::of(WebKitWebView* view) {
    return static_cast<OwnPages*>(g_object_get_data(G_OBJECT(webkit_web_view_get_context(view)), kDataKey));
}

void OwnPages::complete(OwnPage& page) {
    page.app_name = app_name_;
    // An inner nullopt records that the lookup found nothing, so a missing icon is not searched
    // for again; the built-in PNG wins over the theme's icon.
    if (!icon_)
        icon_ = built_in_icon_.empty() ? installed_icon(icon_name_)
                                       : png_address(built_in_icon_.data(), built_in_icon_.size());
    page.icon = *icon_;
}

std::string OwnPages::record(OwnPage page) {
    complete(page);
    std::string id = random_token();
    pages_.emplace(id, std::move(page));
    order_.push_back(id);
    // Past 32 pages the oldest ids go first: the 33rd record erases the first, and a later find of
    // that id returns null, so serve refuses it.
    while (order_.size() > kKept) {
        pages_.erase(order_.front());
        order_.pop_front();
    }
    return id;
}

void OwnPages::replace(const std::string& id, OwnPage page) {
    const auto found = pages_.find(id);
    // An id already dropped from the kept pages is not added back.
    if (found == pages_.end()) return;
    complete(page);
    found->second = std::move(page);
}

const OwnPage* OwnPages::find(const std::string& id) const {
    const auto found = pages_.find(id);
    return found == pages_.end() ? nullptr : &found->second;
}

void OwnPages::serve(WebKitURISchemeRequest* request, gpointer self) {
    const auto* pages = static_cast<const OwnPages*>(self);
    const auto address = parse_own_page_address(webkit_uri_scheme_request_get_uri(request));
    // Only addresses of the page role are served; any other role, or an address that does not
    // parse, goes to refuse.
    const OwnPage* page = address && address->role == OwnPageAddress::Role::page ? pages->find(address->id) : nullptr;
    if (!page) return refuse(request);
    const std::string html = own_page_html(*page, own_page_retry_address(address->id));
    // g_bytes_new copies the HTML, so the stream does not depend on the local string; the stream
    // holds its own reference to the bytes.
    GBytes* bytes = g_bytes_new(html.data(), html.size());
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(html.size()));
    webkit_uri_scheme_response_set_content_type(response, "text/html; charset=utf-8");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", kOwnPagePolicy);
    soup_message_headers_append(headers, "X-Frame-Options", "DENY");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

}  // namespace kelo::platform
