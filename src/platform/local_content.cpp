#include "platform/local_content.h"

#include <gio/gio.h>

#include <string>

#include "app/window/window_builder.h"
#include "util/mime_types.h"

namespace kelo::platform {

namespace {

constexpr const char* kResourceRoot = "/org/kelo/dist";

void serve(WebKitURISchemeRequest* request, gpointer) {
    const char* host = nullptr;
    g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    if (uri) host = g_uri_get_host(uri);
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path.back() == '/') path += "index.html";
    g_autofree char* unescaped = g_uri_unescape_string(path.c_str(), nullptr);
    GError* error = nullptr;
    GBytes* bytes = nullptr;
    // Only the one host, and no way out of the folder: resources have no "..".
    if (host && g_str_equal(host, "localhost") && unescaped)
        bytes = g_resources_lookup_data((std::string(kResourceRoot) + unescaped).c_str(),
                                        G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    if (!bytes) {
        GError* not_found = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path.c_str());
        webkit_uri_scheme_request_finish_error(request, not_found);
        g_error_free(not_found);
        g_clear_error(&error);
        return;
    }
    gsize size = 0;
    const auto* data = static_cast<const guchar*>(g_bytes_get_data(bytes, &size));
    std::string mime(mime_type_for(unescaped));
    if (mime.empty()) {
        g_autofree char* content_type = g_content_type_guess(unescaped, data, size, nullptr);
        g_autofree char* guessed = g_content_type_get_mime_type(content_type);
        mime = guessed ? guessed : "application/octet-stream";
    }
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), mime.c_str());
}

}  // namespace

void register_local_content(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kLocalContentScheme, serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kLocalContentScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalContentScheme);
}

}  // namespace kelo::platform
