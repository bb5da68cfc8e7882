/*
 * Maps a path's extension, compared without regard to ASCII case, to a MIME type from a fixed
 * table, and returns an empty view when there is no extension or the table lacks it.
 */
#include "util/mime_types.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace kelo {

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {"html", "text/html"}, {"htm", "text/html"}, {"css", "text/css"},
        {"js", "text/javascript"}, {"mjs", "text/javascript"}, {"json", "application/json"},
        {"svg", "image/svg+xml"}, {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
        {"gif", "image/gif"}, {"webp", "image/webp"}, {"ico", "image/x-icon"}, {"avif", "image/avif"},
        {"woff", "font/woff"}, {"woff2", "font/woff2"}, {"ttf", "font/ttf"}, {"otf", "font/otf"},
        {"wasm", "application/wasm"}, {"txt", "text/plain"}, {"xml", "application/xml"},
        {"mp4", "video/mp4"}, {"webm", "video/webm"}, {"mp3", "audio/mpeg"}, {"ogg", "audio/ogg"},
    };
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // Only a dot in the last path segment starts an extension: "dir.d/readme" has its dot before
    // the slash and gets no type, while "file." yields an empty extension that matches nothing.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string extension(path.substr(dot + 1));
    // Lowercasing through unsigned char keeps tolower defined for bytes above 0x7F and lets
    // "Logo.PNG" match "png".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The returned view points into the static table, so it stays valid after the path is gone.
    for (const auto& [known, type] : types)
        if (known == extension) return type;
    return {};
}

}  // namespace kelo
