/*
 * Reads and writes the small text files the main window keeps between runs, and parses what they
 * hold. read_text_file treats a missing file as no value rather than an error. write_text_file
 * writes to a temporary named for this process and call, then renames it into place.
 * restorable_url and the title-bar colour pair turn saved text into values, and
 * format_title_bar_color writes exactly what parse_title_bar_color accepts.
 */
#include "app/window/session_files.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "util/url/url.h"

namespace kelo {

namespace {

// All-whitespace input gives an empty view; otherwise the span runs from the first to the last
// non-space character, so " 12\n" gives "12".
std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Accepts one decimal number from 0 to 255 after trimming, with one optional '+'. A '-', empty
// text or any non-digit gives nullopt. Digits clamp at 256 while reading, so "99999999999" stays
// 256 and fails the range check.
std::optional<int> color_component(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), 256);  // leading zeros are fine, overflow is not
    }
    if (value > 255) return std::nullopt;
    return value;
}

}  // namespace

Result<std::optional<std::string>> read_text_file(const std::filesystem::path& file) {
    std::error_code ignored;
    // Checked first so that a directory is reported as one rather than opened and read.
    if (std::filesystem::is_directory(file, ignored)) return Error{std::strerror(EISDIR)};
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Uses the errno left by the failed open: only a missing file counts as absent, and every
        // other failure is an error.
        if (errno == ENOENT) return std::optional<std::string>();
        return Error{std::strerror(errno)};
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Only the input's bad bit counts as a read error; an empty file gives an empty string.
    if (in.bad()) return Error{"read error"};
    return std::optional<std::string>(text.str());
}

Status write_text_file(const std::filesystem::path& file, std::string_view text) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return Error{error.message()};
    // Written beside it and renamed over it, so a reader or a crash never meets half a file;
    // the name is this writer's own, as other instances may write the same file.
    static std::atomic<unsigned> writes{0};
    // In process 4321, the third write of last-url.txt uses last-url.txt.4321-2.tmp; the atomic
    // counter also keeps two threads of one process apart.
    const std::filesystem::path temporary =
        file.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(writes++) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return Error{std::strerror(errno)};
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // errno is captured before close and remove can change it, and the partial temporary is
        // removed so it does not linger.
        if (!out.flush()) {
            const Error failure{std::strerror(errno)};
            out.close();
            std::filesystem::remove(temporary, error);
            return failure;
        }
    }
    // The failure message is taken before remove, because remove reuses the same error_code.
    std::filesystem::rename(temporary, file, error);
    if (error) {
        const Error failure{error.message()};
        std::filesystem::remove(temporary, error);
        return failure;
    }
    return {};
}

// Anything other than http or https is refused. The result is href() of the parsed URL rather than
// the saved text itself.
std::optional<std::string> restorable_url(std::string_view saved_text) {
    const auto url = Url::try_parse(saved_text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
    return url->href();
}

// Splits on every comma, so "1,2,3," gives four parts and fails, while " 10 , +20,30 " gives
// {10,20,30}.
std::optional<Rgb> parse_title_bar_color(std::string_view text) {
    std::vector<std::string_view> parts;
    text = trim(text);
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (parts.size() != 3) return std::nullopt;
    const auto red = color_component(parts[0]), green = color_component(parts[1]), blue = color_component(parts[2]);
    if (!red || !green || !blue) return std::nullopt;
    return Rgb{*red, *green, *blue};
}

// Writes "r,g,b" with no spaces, which parse_title_bar_color reads back unchanged.
std::string format_title_bar_color(const Rgb& color) {
    return std::to_string(color.red) + "," + std::to_string(color.green) + "," + std::to_string(color.blue);
}

}  // namespace kelo
