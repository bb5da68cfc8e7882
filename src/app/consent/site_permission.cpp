/*
 * Maps each permission kind to its file key and its wording through one table, and builds the
 * prompt and list texts from it. Asks are put in order when made, so two asks for the same kinds
 * compare equal whatever order the engine named them in.
 */
#include "app/consent/site_permission.h"

#include <algorithm>

#include "util/url/url.h"

namespace kelo {

namespace {

struct KindEntry {
    SitePermission kind;
    const char* key;
    const char* wish;  // what the page wants, after "wants to"
    const char* description;
};

// Each row holds one kind: its key in the answers file, the phrase that follows "wants to" in the
// prompt, and the noun used in the list of remembered answers.
constexpr KindEntry kKinds[] = {
    {SitePermission::camera, "camera", "use your camera", "camera"},
    {SitePermission::microphone, "microphone", "use your microphone", "microphone"},
    {SitePermission::screen, "screen", "share your screen or a window", "screen sharing"},
    {SitePermission::location, "location", "know your location", "location"},
    {SitePermission::clipboard_read, "clipboard-read", "read your clipboard", "reading the clipboard"},
    {SitePermission::pointer_lock, "pointer-lock", "hide and lock your mouse pointer", "pointer lock"},
    {SitePermission::storage_access, "storage-access", "use its cookies and data", "cookies and data"},
};

const KindEntry& entry_of(SitePermission kind) {
    for (const KindEntry& entry : kKinds)
        if (entry.kind == kind) return entry;
    return kKinds[0];  // every kind has its entry
}

bool has(const PermissionAsk& ask, SitePermission kind) {
    return std::find(ask.kinds.begin(), ask.kinds.end(), kind) != ask.kinds.end();
}

}  // namespace

PermissionAsk permission_ask(std::string origin, std::vector<SitePermission> kinds, std::string within) {
    // Sorting and dropping repeats makes {microphone, camera, camera} equal to {camera,
    // microphone}, which equality of asks, and so the queue's joining of them, relies on.
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    return {std::move(origin), std::move(kinds), std::move(within)};
}

std::string_view permission_key(SitePermission kind) { return entry_of(kind).key; }

std::optional<SitePermission> permission_from_key(std::string_view key) {
    for (const KindEntry& entry : kKinds)
        if (entry.key == key) return entry.kind;
    return std::nullopt;
}

// Only these four query names give a kind; any other name gives none.
std::optional<SitePermission> permission_from_query_name(std::string_view name) {
    if (name == "camera") return SitePermission::camera;
    if (name == "microphone") return SitePermission::microphone;
    if (name == "geolocation") return SitePermission::location;
    if (name == "clipboard-read") return SitePermission::clipboard_read;
    return std::nullopt;
}

std::string origin_for_people(const std::string& origin) {
    const auto url = Url::try_parse(origin);
    // An origin that does not parse, or parses without a host, is shown as given.
    if (!url || url->host().empty()) return origin;
    return url->host();  // with the port when it is not the scheme's own
}

std::string permission_question(const PermissionAsk& ask) {
    std::vector<std::string> wishes;
    // Camera and microphone together read as one phrase, placed where the camera's wish would be.
    const bool both = has(ask, SitePermission::camera) && has(ask, SitePermission::microphone);
    for (SitePermission kind : ask.kinds) {
        if (both && kind == SitePermission::microphone) continue;
        if (both && kind == SitePermission::camera) wishes.emplace_back("use your camera and microphone");
        else wishes.emplace_back(entry_of(kind).wish);
    }
    std::string text = origin_for_people(ask.origin) + " wants to ";
    for (std::size_t i = 0; i < wishes.size(); ++i) {
        // Wishes are joined with commas and with " and " before the last. Camera, microphone and
        // location read "use your camera and microphone and know your location", and three
        // separate wishes read "a, b and c".
        if (i > 0) text += i + 1 == wishes.size() ? " and " : ", ";
        text += wishes[i];
    }
    if (!ask.within.empty()) text += " while you are on " + ask.within;
    return text;
}

std::string permission_description(SitePermission kind, const std::string& within) {
    std::string text = entry_of(kind).description;
    if (!within.empty()) text += " while on " + within;
    return text;
}

}  // namespace kelo
