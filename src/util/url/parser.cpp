/*
 * Parses a URL string, optionally against a base URL, into the fields of a Url by running a state
 * machine over the cleaned input one byte at a time. A single buffer collects the scheme, the
 * authority, the host, the port or the current path segment, and each state moves it into the Url
 * when it meets its terminator. Hosts go through parse_host, and path, query and fragment bytes
 * are percent-encoded as they are appended. A state passes a character on by stepping p back. The
 * parser returns nullptr, or an error message with url partly filled.
 */
#include "util/url/parser.h"

#include <cstdint>
#include <string>

#include "util/url/host.h"
#include "util/url/percent_encoding.h"
#include "util/utf8.h"

namespace kelo {
namespace {

using url_internal::append_encoded;
using url_internal::EncodeSet;

// The reader returns this past either end of the input; bytes are read as 0 to 255, so it never
// collides with one.
constexpr int kEof = -1;

// Each state reads c and either consumes it or decrements p so that the next state sees the same
// character again.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

bool is_special_scheme(std::string_view s) {
    return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

int default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return -1;
}

// The second character may be ':' or '|'; only the ':' form counts as normalized, and the Path
// state rewrites '|' to ':'.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// A drive letter counts only when followed by the end or by '/', '\\', '?' or '#', so "c:x" does
// not count.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

// b must already be lowercase; only a is folded.
bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Dot segments may be percent-encoded in either case, so "%2E" and ".%2e" count too.
bool is_single_dot(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }

bool is_double_dot(std::string_view s) {
    return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// First segment of a non-opaque path, without its "/".
std::string_view first_segment(std::string_view path) {
    // Expects a path that begins with '/': "/C:/x" yields "C:".
    if (path.empty()) return {};
    path.remove_prefix(1);
    return path.substr(0, path.find('/'));
}

// Drops the last segment by cutting at the last '/', so "/a/b" becomes "/a" and "/a" becomes
// empty. A file path that is only a normalized drive letter, such as "/C:", is kept.
void shorten_path(std::string& path, const std::string& scheme) {
    if (scheme == "file" && path.size() == 3 && is_normalized_windows_drive_letter(first_segment(path))) return;
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) path.erase(slash);
}

}  // namespace

const char* UrlParser::run(std::string_view raw, const Url* base, Url& url) {
    // Strip, then drop tabs and newlines; copy only when something changes.
    while (!raw.empty() && is_c0_or_space(raw.front())) raw.remove_prefix(1);
    while (!raw.empty() && is_c0_or_space(raw.back())) raw.remove_suffix(1);
    // cleaned owns the text only when tabs, newlines or invalid UTF-8 force a copy; otherwise
    // input views raw.
    std::string cleaned;
    std::string_view input = raw;
    bool has_tab_or_newline = false;
    for (char c : raw) has_tab_or_newline = has_tab_or_newline || is_tab_or_newline(c);
    if (has_tab_or_newline) {
        cleaned.reserve(raw.size());
        for (char c : raw)
            if (!is_tab_or_newline(c)) cleaned += c;
        input = cleaned;
    }
    if (!is_valid_utf8(input)) {
        cleaned = repair_utf8(input);
        input = cleaned;
    }

    const auto n = static_cast<std::ptrdiff_t>(input.size());
    // Past either end this reads kEof, so states can peek at p + 1 or step back to -1 without
    // bounds checks.
    const auto at = [&](std::ptrdiff_t i) -> int {
        return i >= 0 && i < n ? static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) : kEof;
    };
    // The text after position p, empty at or past the last byte; used to look ahead without
    // consuming.
    const auto remaining = [&](std::ptrdiff_t i) -> std::string_view {
        return i + 1 < n ? input.substr(static_cast<std::size_t>(i + 1)) : std::string_view();
    };

    State state = State::SchemeStart;
    std::string buffer;
    // Carried between characters of the authority: whether an '@' was seen, whether the host is
    // inside IPv6 brackets, and whether a ':' has split the username from the password.
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    url_internal::Host host;

    // Both helpers set host_kind_ and host_ together, keeping them in step.
    const auto set_host = [&url](url_internal::Host&& h) {
        url.host_kind_ = h.kind;
        url.host_ = std::move(h.text);
    };
    const auto copy_host_from = [&url](const Url& other) {
        url.host_kind_ = other.host_kind_;
        url.host_ = other.host_;
    };

    // The loop stops only after a pass with p >= n, so the state active at the end sees kEof once,
    // and a state that steps back there hands kEof on to the next state.
    for (std::ptrdiff_t p = 0;; ++p) {
        const int c = at(p);
        switch (state) {
            case State::SchemeStart:
                if (is_alpha(c)) {
                    buffer += lower(c);
                    state = State::Scheme;
                } else {
                    state = State::NoScheme;
                    --p;
                }
                break;

            case State::Scheme:
                if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                    buffer += lower(c);
                } else if (c == ':') {
                    url.scheme_ = std::move(buffer);
                    // The clear is needed because a moved-from string is valid but its contents
                    // are unspecified.
                    buffer.clear();
                    url.special_ = is_special_scheme(url.scheme_);
                    if (url.scheme_ == "file") {
                        state = State::File;
                    } else if (url.special_ && base && base->scheme_ == url.scheme_) {
                        state = State::SpecialRelativeOrAuthority;
                    } else if (url.special_) {
                        state = State::SpecialAuthoritySlashes;
                    } else if (remaining(p).starts_with('/')) {
                        state = State::PathOrAuthority;
                        ++p;
                    } else {
                        url.opaque_path_ = true;
                        state = State::OpaquePath;
                    }
                } else {
                    buffer.clear();
                    state = State::NoScheme;
                    // Not a scheme after all: the buffer is dropped, and the loop's ++p makes p 0,
                    // so parsing restarts at the first character.
                    p = -1;
                }
                break;

            case State::NoScheme:
                if (!base) return "relative URL without a base";
                // A base with an opaque path accepts only a new fragment; everything else is
                // copied from the base.
                if (base->opaque_path_) {
                    if (c != '#') return "relative URL against a base with an opaque path";
                    url.scheme_ = base->scheme_;
                    url.special_ = base->special_;
                    url.path_ = base->path_;
                    url.opaque_path_ = true;
                    url.query_ = base->query_;
                    url.fragment_.emplace();
                    state = State::Fragment;
                } else {
                    state = base->scheme_ == "file" ? State::File : State::Relative;
                    --p;
                }
                break;

            case State::SpecialRelativeOrAuthority:
                // Two slashes start a fresh authority even when the base has the same scheme;
                // anything else resolves against the base.
                if (c == '/' && remaining(p).starts_with('/')) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    ++p;
                } else {
                    state = State::Relative;
                    --p;
                }
                break;

            case State::PathOrAuthority:
                if (c == '/') {
                    state = State::Authority;
                } else {
                    state = State::Path;
                    --p;
                }
                break;

            case State::Relative:
                // The base's scheme is copied before the branch so that url.special_ decides
                // whether '\\' counts as a slash.
                url.scheme_ = base->scheme_;
                url.special_ = base->special_;
                if (c == '/' || (url.special_ && c == '\\')) {
                    state = State::RelativeSlash;
                } else {
                    // Any other character keeps the base's authority, path and query; at kEof the
                    // result is the base without its fragment.
                    url.username_ = base->username_;
                    url.password_ = base->password_;
                    copy_host_from(*base);
                    url.port_ = base->port_;
                    url.path_ = base->path_;
                    url.query_ = base->query_;
                    if (c == '?') {
                        url.query_.emplace();
                        state = State::Query;
                    } else if (c == '#') {
                        url.fragment_.emplace();
                        state = State::Fragment;
                    } else if (c != kEof) {
                        // A relative path replaces the base's query and its last segment, so
                        // against "/a/b?q" the input "c" gives "/a/c".
                        url.query_.reset();
                        shorten_path(url.path_, url.scheme_);
                        state = State::Path;
                        --p;
                    }
                }
                break;

            case State::RelativeSlash:
                // For special schemes, a second slash or backslash starts the authority. A
                // non-special "//" does too, while a lone "/" keeps the base's authority and
                // starts a new path.
                if (url.special_ && (c == '/' || c == '\\')) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                } else if (c == '/') {
                    state = State::Authority;
                } else {
                    url.username_ = base->username_;
                    url.password_ = base->password_;
                    copy_host_from(*base);
                    url.port_ = base->port_;
                    state = State::Path;
                    --p;
                }
                break;

            case State::SpecialAuthoritySlashes:
                // Both branches reach the same state and differ only in whether "//" is consumed
                // now, so "http:h" still gets an authority.
                if (c == '/' && remaining(p).starts_with('/')) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    ++p;
                } else {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    --p;
                }
                break;

            case State::SpecialAuthorityIgnoreSlashes:
                if (c != '/' && c != '\\') {
                    state = State::Authority;
                    --p;
                }
                break;

            case State::Authority:
                if (c == '@') {
                    // A later '@' makes the earlier one part of the userinfo, so it is put back as
                    // "%40" ahead of the text that followed it.
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (char b : buffer) {
                        // Only the first ':' of the whole userinfo splits the username from the
                        // password; later ones are encoded into the password.
                        if (b == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        append_encoded(password_token_seen ? url.password_ : url.username_,
                                       static_cast<unsigned char>(b), EncodeSet::Userinfo);
                    }
                    buffer.clear();
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special_ && c == '\\')) {
                    if (at_sign_seen && buffer.empty()) return "empty host";
                    // Steps back over the buffer and its terminator so that Host re-reads only the
                    // text after the last '@'. For "u@h/" the buffer is "h", and p moves back to
                    // the '@'.
                    p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                    buffer.clear();
                    state = State::Host;
                } else {
                    buffer += static_cast<char>(c);
                }
                break;

            case State::Host:
                // Colons inside brackets belong to an IPv6 address, not to a port.
                if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) return "empty host";
                    if (const char* error = url_internal::parse_host(buffer, !url.special_, host)) return error;
                    set_host(std::move(host));
                    buffer.clear();
                    state = State::Port;
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special_ && c == '\\')) {
                    --p;
                    // Special schemes need a host; for a non-special scheme an empty buffer passes
                    // and parse_host records an Empty host.
                    if (url.special_ && buffer.empty()) return "empty host";
                    if (const char* error = url_internal::parse_host(buffer, !url.special_, host)) return error;
                    set_host(std::move(host));
                    buffer.clear();
                    state = State::PathStart;
                } else {
                    if (c == '[') inside_brackets = true;
                    if (c == ']') inside_brackets = false;
                    buffer += static_cast<char>(c);
                }
                break;

            case State::Port:
                if (is_digit(c)) {
                    buffer += static_cast<char>(c);
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special_ && c == '\\')) {
                    if (!buffer.empty()) {
                        std::uint32_t port = 0;
                        for (char d : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(d - '0');
                            // This is checked after every digit, so a long run of digits fails
                            // before the 32-bit value can overflow.
                            if (port > 65535) return "invalid port number";
                        }
                        if (static_cast<int>(port) == default_port(url.scheme_))
                            url.port_.reset();
                        else
                            url.port_ = static_cast<std::uint16_t>(port);
                        buffer.clear();
                    }
                    state = State::PathStart;
                    --p;
                } else {
                    return "invalid port number";
                }
                break;

            case State::File:
                url.scheme_ = "file";
                url.special_ = true;
                url.host_kind_ = HostKind::Empty;
                url.host_.clear();
                if (c == '/' || c == '\\') {
                    state = State::FileSlash;
                } else if (base && base->scheme_ == "file") {
                    copy_host_from(*base);
                    url.path_ = base->path_;
                    url.query_ = base->query_;
                    if (c == '?') {
                        url.query_.emplace();
                        state = State::Query;
                    } else if (c == '#') {
                        url.fragment_.emplace();
                        state = State::Fragment;
                    } else if (c != kEof) {
                        url.query_.reset();
                        // When the rest starts with a drive letter, the base's path is dropped
                        // entirely instead of losing its last segment, so "C|/x" against a file
                        // base gives "/C:/x".
                        if (!starts_with_windows_drive_letter(input.substr(static_cast<std::size_t>(p))))
                            shorten_path(url.path_, url.scheme_);
                        else
                            url.path_.clear();
                        state = State::Path;
                        --p;
                    }
                } else {
                    // Without a file base, the input is a path on an empty host.
                    state = State::Path;
                    --p;
                }
                break;

            case State::FileSlash:
                if (c == '/' || c == '\\') {
                    state = State::FileHost;
                } else {
                    if (base && base->scheme_ == "file") {
                        copy_host_from(*base);
                        if (!starts_with_windows_drive_letter(input.substr(static_cast<std::size_t>(p)))) {
                            const std::string_view first = first_segment(base->path_);
                            if (!base->opaque_path_ && is_normalized_windows_drive_letter(first)) {
                                url.path_ += '/';
                                url.path_ += first;
                            }
                        }
                    }
                    state = State::Path;
                    --p;
                }
                break;

            case State::FileHost:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --p;
                    if (is_windows_drive_letter(buffer)) {
                        // The drive letter quirk: buffer stays and becomes the first segment.
                        state = State::Path;
                    } else if (buffer.empty()) {
                        url.host_kind_ = HostKind::Empty;
                        url.host_.clear();
                        state = State::PathStart;
                    } else {
                        if (const char* error = url_internal::parse_host(buffer, false, host)) return error;
                        // localhost is stored as an empty host.
                        if (host.text == "localhost") {
                            host.kind = HostKind::Empty;
                            host.text.clear();
                        }
                        set_host(std::move(host));
                        buffer.clear();
                        state = State::PathStart;
                    }
                } else {
                    buffer += static_cast<char>(c);
                }
                break;

            case State::PathStart:
                // Special paths always start a segment here, consuming one leading slash or
                // backslash.
                if (url.special_) {
                    state = State::Path;
                    if (c != '/' && c != '\\') --p;
                } else if (c == '?') {
                    url.query_.emplace();
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment_.emplace();
                    state = State::Fragment;
                } else if (c != kEof) {
                    state = State::Path;
                    // The leading '/' is consumed because Path writes its own '/' before each
                    // segment.
                    if (c != '/') --p;
                }
                break;

            case State::Path:
                if (c == kEof || c == '/' || (url.special_ && c == '\\') || c == '?' || c == '#') {
                    const bool slash = c == '/' || (url.special_ && c == '\\');
                    if (is_double_dot(buffer)) {
                        shorten_path(url.path_, url.scheme_);
                        // A dot segment at the end of the input, or before '?' or '#', leaves a
                        // trailing slash: "/a/b/.." ends as "/a/" and "/a/." as "/a/".
                        if (!slash) url.path_ += '/';
                    } else if (is_single_dot(buffer)) {
                        if (!slash) url.path_ += '/';
                    } else {
                        // Only the first segment of a file path is treated as a drive letter, and
                        // "C|" becomes "C:".
                        if (url.scheme_ == "file" && url.path_.empty() && is_windows_drive_letter(buffer))
                            buffer[1] = ':';
                        url.path_ += '/';
                        url.path_ += buffer;
                    }
                    buffer.clear();
                    if (c == '?') {
                        url.query_.emplace();
                        state = State::Query;
                    } else if (c == '#') {
                        url.fragment_.emplace();
                        state = State::Fragment;
                    }
                } else {
                    // Each byte is encoded separately, with the path encode set.
                    append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
                }
                break;

            case State::OpaquePath:
                if (c == '?') {
                    url.query_.emplace();
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment_.emplace();
                    state = State::Fragment;
                } else if (c == ' ') {
                    const std::string_view rest = remaining(p);
                    // A space kept right before "?" or "#" would be trimmed away on a reparse.
                    if (rest.starts_with('?') || rest.starts_with('#'))
                        url.path_ += "%20";
                    else
                        url.path_ += ' ';
                } else if (c != kEof) {
                    // Other opaque-path bytes get only C0-control encoding.
                    append_encoded(url.path_, static_cast<unsigned char>(c), EncodeSet::C0Control);
                }
                break;

            case State::Query:
                if (c == '#') {
                    url.fragment_.emplace();
                    state = State::Fragment;
                } else if (c != kEof) {
                    // Each transition into Query engages query_ first. Special schemes use their
                    // own query encode set.
                    append_encoded(*url.query_, static_cast<unsigned char>(c),
                                   url.special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
                }
                break;

            case State::Fragment:
                // The fragment runs to the end of the input; a later '#' is simply encoded into
                // it.
                if (c != kEof) append_encoded(*url.fragment_, static_cast<unsigned char>(c), EncodeSet::Fragment);
                break;
        }
        if (p >= n) break;
    }
    // Reached only after the kEof pass, since each error returns earlier.
    return nullptr;
}

}  // namespace kelo
