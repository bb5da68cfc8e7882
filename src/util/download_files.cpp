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
        const std::u32string_view piece = trim(cut == std::u32string_view::npos ? rest : rest.substr(cut + 1));
        if (!piece.empty()) {
            if (piece == U"." || piece == U"..") break;
            return encode_utf8(piece);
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
        const std::string name = candidate.filename().native();
        const std::size_t dot = name.rfind('.');
        const bool has_extension = dot != std::string::npos && dot != 0 && name != "..";
        const std::string stem = repair_utf8(has_extension ? name.substr(0, dot) : name);
        const std::string extension = has_extension ? repair_utf8(name.substr(dot + 1)) : "";

        std::string new_stem = stem + "-1";
        if (const std::size_t dash = stem.rfind('-'); dash != std::string::npos) {
            if (const auto number = parse_counter(std::string_view(stem).substr(dash + 1))) {
                if (*number == UINT32_MAX) return path;
                new_stem = stem.substr(0, dash) + "-" + std::to_string(*number + 1);
            }
        }
        candidate = candidate.parent_path() / (has_extension ? new_stem + "." + extension : new_stem);
    }
    return fs::path(repair_utf8(candidate.native()));
}

}  // namespace kelo
