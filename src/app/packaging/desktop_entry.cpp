/*
 * Builds the text of a desktop entry file for the app's launcher or login item, and reads single
 * keys back out of such a file. app_desktop_entry fills a DesktopEntry from the manifest.
 * desktop_entry_text then quotes the program with exec_argument, which fails on a control
 * character, and writes each key through add_line, which escapes the value. desktop_entry_value
 * scans only the [Desktop Entry] group and keeps the last match, and desktop_entry_boolean maps
 * that value to true or false.
 */
#include "app/packaging/desktop_entry.h"

namespace kelo {

namespace {

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// A value as the format reads it back: backslash escapes for the characters that would end
// the line or start an escape; other control characters cannot appear in a value at all.
std::string escaped_value(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (!is_control(c)) out += c;
    }
    return out;
}

void add_line(std::string& text, std::string_view key, std::string_view value) {
    text.append(key).append("=").append(escaped_value(value)).append("\n");
}

}  // namespace

DesktopEntry app_desktop_entry(const Manifest& manifest, std::string program) {
    // Falls back to the identifier when the manifest has no product name; the icon and window
    // class are always the identifier.
    return {.name = manifest.product_name.empty() ? manifest.identifier : manifest.product_name,
            .comment = manifest.summary,
            .program = std::move(program),
            .icon = manifest.identifier,
            .window_class = manifest.identifier};
}

Result<std::string> exec_argument(std::string_view argument) {
    for (const char c : argument)
        if (is_control(c)) return Error{"a control character in " + std::string(argument)};
    constexpr std::string_view reserved = " \t\"'\\><~|&;$*?#()`";
    std::string quoted;
    // An empty argument takes the quoting branch and becomes "", so it stays a word of its own on
    // the Exec line.
    if (!argument.empty() && argument.find_first_of(reserved) == std::string_view::npos) {
        quoted = argument;
    } else {
        quoted = "\"";
        for (const char c : argument) {
            // Inside double quotes these four characters still have meaning, so each gets a
            // backslash: a$b becomes "a\$b".
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    // A lone % would start a field code.
    std::string out;
    // The doubling runs after the quoting, so a path such as /opt/100% becomes /opt/100%%.
    for (const char c : quoted) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

Result<std::string> desktop_entry_text(const DesktopEntry& entry) {
    const auto exec = exec_argument(entry.program);
    // The program is checked before any text is built, so an entry whose Exec line cannot be
    // written yields only the error.
    if (!exec.ok()) return Error{"the program cannot be started from a desktop entry: " + exec.error().message};
    std::string text = "[Desktop Entry]\n";
    add_line(text, "Type", "Application");
    add_line(text, "Name", entry.name);
    if (!entry.comment.empty()) add_line(text, "Comment", entry.comment);
    if (entry.dbus_activatable) add_line(text, "DBusActivatable", "true");
    add_line(text, "Exec", exec.value());
    add_line(text, "Icon", entry.icon);
    if (!entry.window_class.empty()) add_line(text, "StartupWMClass", entry.window_class);
    add_line(text, "StartupNotify", "true");
    add_line(text, "Terminal", "false");
    add_line(text, "Categories", "Network;");
    if (entry.autostart) {
        add_line(text, "X-GNOME-Autostart-enabled", entry.autostart->enabled ? "true" : "false");
        if (entry.autostart->hidden) add_line(text, "Hidden", "true");
        // Only entries with autostart set get the managed mark, so a launcher entry never carries
        // it.
        add_line(text, kManagedKey, "true");
    }
    return text;
}

std::optional<std::string> desktop_entry_value(std::string_view text, std::string_view key) {
    constexpr std::string_view blanks = " \t\r\v\f";
    const auto strip = [blanks](std::string_view part) {
        const std::size_t first = part.find_first_not_of(blanks);
        if (first == std::string_view::npos) return std::string_view();
        // find_last_not_of cannot return npos here, because first has already found a non-blank
        // character.
        return part.substr(first, part.find_last_not_of(blanks) - first + 1);
    };
    std::optional<std::string> found;
    bool in_entry = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = strip(text.substr(0, end));
        // The last line may lack a newline; end is then npos and the rest of the text is consumed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header turns matching off until [Desktop Entry] appears again.
            in_entry = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!in_entry || equals == std::string_view::npos || strip(line.substr(0, equals)) != key) continue;
        // Later matches overwrite earlier ones, so the last occurrence of the key wins.
        found = std::string(strip(line.substr(equals + 1)));
    }
    return found;
}

std::optional<bool> desktop_entry_boolean(std::string_view text, std::string_view key) {
    const auto value = desktop_entry_value(text, key);
    // An absent value compares unequal to every string, so it falls through to nullopt.
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return std::nullopt;
}

}  // namespace kelo
