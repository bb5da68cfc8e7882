#include "util/download_files.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include "util/user_dirs.h"
#include "util/utf8.h"

namespace kelo {

namespace {

namespace fs = std::filesystem;

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string_view trim(std::u32string_view text) {
    while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
    return text;
}

// Rust-like unsigned 32-bit parse: digits, optionally after one "+".
std::optional<std::uint32_t> parse_counter(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// What one download's name may hold: the 255 bytes of a name on the usual Linux file systems (NAME_MAX),
// less what the web engine adds for the file it writes first (".wkdownload"), so both kinds of download fit;
// and the longest counter check_file_or_append puts into one: "-4294967295".
constexpr std::size_t kMaxNameBytes = 255 - std::string_view(".wkdownload").size();
constexpr std::size_t kMaxCounterBytes = 11;
// One UTF-8 character at most: a shortened stem keeps at least one.
constexpr std::size_t kMaxCharacterBytes = 4;

// A name as the counter sees it: the counter goes before the extension (with its dot). A name
// whose only dot comes first has none, and neither has one whose extension would leave no room
// for a counter and a character of the stem: its counter goes at the end.
struct NameParts {
    std::string_view stem;
    std::string_view extension;
};

NameParts split_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") return {name, {}};
    const std::string_view extension = name.substr(dot);
    if (extension.size() + kMaxCounterBytes + kMaxCharacterBytes > kMaxNameBytes) return {name, {}};
    return {name.substr(0, dot), extension};
}

// The longest start of valid UTF-8 `text` within `bytes` bytes that ends between two characters.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// stem, counter and extension in one name, the stem cut short where the whole would not fit.
std::string fitted_name(const NameParts& parts, std::string_view counter) {
    const std::size_t room = kMaxNameBytes - counter.size() - parts.extension.size();
    return std::string(utf8_prefix(parts.stem, room)).append(counter).append(parts.extension);
}

// A dangling link still blocks a create-new open, so it counts as taken.
bool taken(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

Result<fs::path> get_download_dir(const std::string& raw) {
    fs::path directory;
    if (raw.empty()) {
        auto folder = user_download_dir();
        if (!folder.ok()) return folder.error();
        directory = folder.value();
    } else {
        if (raw == "~" || raw.starts_with("~/")) {
            auto home = user_home_dir();
            if (!home.ok()) return home.error();
            const std::string rest = raw.size() > 2 ? raw.substr(2) : "";
            if (rest.starts_with('/')) return Error{"Download directory after ~/ must be relative to the home directory"};
            directory = home.value();
            if (!rest.empty()) directory /= rest;
        } else {
            directory = raw;
        }
        const std::string& text = directory.native();
        if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos)
            return Error{"Download directory must be an absolute path or ~/path"};
    }
    std::error_code error;
    fs::create_directories(directory, error);
    if (error || !fs::is_directory(directory))
        return Error{"Cannot create download directory " + repair_utf8(directory.native()) + ": " +
                     (error ? error.message() : std::strerror(ENOTDIR))};
    return directory;
}

std::string sanitize_download_filename(std::string_view name) {
    const std::u32string text = decode_utf8(repair_utf8(name));
    std::u32string_view rest = text;
    while (true) {
        const std::size_t cut = rest.find_last_of(U"/\\");
        std::u32string_view piece = trim(cut == std::u32string_view::npos ? rest : rest.substr(cut + 1));
        if (!piece.empty()) {
            // A leading dot hides the file, and in the home folder may name one the shell or the session
            // runs (.bashrc, .xsessionrc); "." and ".." name folders.
            while (!piece.empty() && (piece.front() == U'.' || is_white_space(piece.front()))) piece.remove_prefix(1);
            if (piece.empty()) break;
            const std::string whole = encode_utf8(piece);
            return whole.size() <= kMaxNameBytes ? whole : fitted_name(split_name(whole), "");
        }
        if (cut == std::u32string_view::npos) break;
        rest = rest.substr(0, cut);
    }
    return "download";
}

bool is_nameable_path(const fs::path& path) { return path.native().find('\0') == std::string::npos; }

fs::path check_file_or_append(const fs::path& path, const std::function<bool(const fs::path&)>& reserved) {
    // The system would look at the name cut at the NUL, which may exist whatever follows it.
    if (!is_nameable_path(path)) return path;
    fs::path candidate = path;
    while (taken(candidate) || (reserved && reserved(candidate))) {
        const std::string name = repair_utf8(candidate.filename().native());
        const NameParts parts = split_name(name);
        const std::string_view stem = parts.stem;
        NameParts next{stem, parts.extension};
        std::string counter = "-1";
        if (const std::size_t dash = stem.rfind('-'); dash != std::string_view::npos) {
            if (const auto number = parse_counter(stem.substr(dash + 1))) {
                if (*number == UINT32_MAX) return path;
                next.stem = stem.substr(0, dash);
                counter = "-" + std::to_string(*number + 1);
            }
        }
        candidate = candidate.parent_path() / fitted_name(next, counter);
    }
    return fs::path(repair_utf8(candidate.native()));
}

}  // namespace kelo
