/*
 * Writes the AppStream metainfo XML for the app from its manifest and configuration. site_of looks
 * at the first configured window and yields its URL only when that window's type is web and its
 * address parses with an http or https scheme. That site then shapes the summary fallback, the
 * description and an optional homepage element. Every element goes through add_element, which
 * escapes its text with xml_text.
 */
#include "app/packaging/metainfo.h"

#include <optional>

#include "util/url/url.h"

namespace kelo {

namespace {

// Text content: markup characters as entities; control characters XML cannot hold, dropped.
std::string xml_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
    return out;
}

void add_element(std::string& xml, std::string_view indent, std::string_view name, std::string_view text,
                 std::string_view attributes = {}) {
    // Attributes are appended as given, without escaping, so callers pass them with their leading
    // space.
    xml.append(indent).append("<").append(name).append(attributes).append(">").append(xml_text(text));
    xml.append("</").append(name).append(">\n");
}

std::optional<Url> site_of(const KeloConfig& config) {
    if (config.windows.empty() || config.windows.front().url_type != "web") return std::nullopt;
    auto url = Url::try_parse(config.windows.front().url);
    // Any other scheme gives no site, and the summary and description fall back to their generic
    // wording.
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
    return url;
}

}  // namespace

std::string appstream_metainfo(const Manifest& manifest, const KeloConfig& config) {
    const auto site = site_of(config);
    const std::string name = manifest.product_name.empty() ? manifest.identifier : manifest.product_name;
    const std::string summary = !manifest.summary.empty() ? manifest.summary
                                : site                     ? "Desktop app for " + site->bare_hostname()
                                                           : std::string("Desktop app");
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<component type=\"desktop-application\">\n";
    add_element(xml, "  ", "id", manifest.identifier);
    add_element(xml, "  ", "metadata_license", "CC0-1.0");
    add_element(xml, "  ", "name", name);
    add_element(xml, "  ", "summary", summary);
    xml += "  <description>\n";
    add_element(xml, "    ", "p",
                site ? name + " opens " + site->bare_hostname() + " in a window of its own, with its own launcher and icon."
                     : name + " opens its pages in a window of its own, with its own launcher and icon.");
    xml += "  </description>\n";
    // The launchable id is the identifier plus .desktop, so it must match the desktop entry's file
    // name.
    add_element(xml, "  ", "launchable", manifest.identifier + ".desktop", " type=\"desktop-id\"");
    if (site) add_element(xml, "  ", "url", site->href(), " type=\"homepage\"");
    // The provides block is written only when a binary name is known.
    if (!manifest.main_binary_name.empty()) {
        xml += "  <provides>\n";
        add_element(xml, "    ", "binary", manifest.main_binary_name);
        xml += "  </provides>\n";
    }
    xml += "  <content_rating type=\"oars-1.1\"/>\n</component>\n";
    return xml;
}

}  // namespace kelo
