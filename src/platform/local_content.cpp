/*
 * Serves the app's front-end files under the local-content scheme. The request's path picks a
 * file, from the stamp's in-memory table when the app is stamped and from the compiled-in
 * GResource bundle otherwise. The MIME type comes from the shared table, or else from GIO's guess.
 * Registering the scheme also marks it secure and CORS-enabled in the context's security manager.
 */
#include "platform/local_content.h"

#include <gio/gio.h>

#include <string>

#include "app/stamp/app_inputs.h"
#include "app/window/window_builder.h"
#include "util/mime_types.h"

namespace kelo::platform {

namespace {

// Request paths start with a slash and are appended as they are: /index.html is looked up as
// /org/kelo/dist/index.html.
constexpr const char* kResourceRoot = "/org/kelo/dist";

// A stamped app's files come from its stamp, a source build's from its compiled-in resources.
GBytes* front_end_file(const char* path, GError** error) {
    const auto& inputs = app_inputs();
    // Inputs that failed to load count the same as an unstamped build, and the lookup falls back
    // to the resources.
    if (!inputs.ok() || !inputs.value().stamped)
        return g_resources_lookup_data((std::string(kResourceRoot) + path).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                       error);
    std::string_view name(path);
    // The stamp's table is searched without the leading slash: /app.js is looked up as app.js.
    if (name.starts_with('/')) name.remove_prefix(1);
    const auto file = inputs.value().front_end.find(name);
    // A file missing from the stamp returns null without setting error, and serve treats that as
    // not found like any other miss.
    if (file == inputs.value().front_end.end()) return nullptr;
    // The stamp is part of the program's image and lives as long as it.
    return g_bytes_new_static(file->second.data(), file->second.size());
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    const char* host = nullptr;
    g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    if (uri) host = g_uri_get_host(uri);
    std::string path = webkit_uri_scheme_request_get_path(request);
    // A folder path serves its index: / becomes /index.html.
    if (path.empty() || path.back() == '/') path += "index.html";
    // Unescaping comes after the index is added, so %20 in a name matches a real space. A null
    // result skips the lookup below.
    g_autofree char* unescaped = g_uri_unescape_string(path.c_str(), nullptr);
    GError* error = nullptr;
    GBytes* bytes = nullptr;
    // Only the one host, and no way out of the folder: neither resources nor a stamp's files have "..".
    if (host && g_str_equal(host, "localhost") && unescaped) bytes = front_end_file(unescaped, &error);
    // A wrong host, an unparsable URI or a failed lookup all end as G_IO_ERROR_NOT_FOUND, and the
    // lookup's own error is dropped.
    if (!bytes) {
        GError* not_found = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path.c_str());
        webkit_uri_scheme_request_finish_error(request, not_found);
        g_error_free(not_found);
        g_clear_error(&error);
        return;
    }
    gsize size = 0;
    const auto* data = static_cast<const guchar*>(g_bytes_get_data(bytes, &size));
    // The shared table wins. GIO guesses from the name and the bytes only for names the table
    // lacks, and octet-stream is the last resort.
    std::string mime(mime_type_for(unescaped));
    if (mime.empty()) {
        g_autofree char* content_type = g_content_type_guess(unescaped, data, size, nullptr);
        g_autofree char* guessed = g_content_type_get_mime_type(content_type);
        mime = guessed ? guessed : "application/octet-stream";
    }
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    // The stream keeps its own reference to the bytes, so this one can be released.
    g_bytes_unref(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), mime.c_str());
}

}  // namespace

void register_local_content(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kLocalContentScheme, serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Marked secure so its pages count as a secure context, and CORS-enabled so cross-origin
    // requests to it go through CORS checks.
    webkit_security_manager_register_uri_scheme_as_secure(security, kLocalContentScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalContentScheme);
}

}  // namespace kelo::platform
