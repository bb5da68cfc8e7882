/*
 * Checks whether a manifest's identifier can be a session-bus name and, when it can, writes the
 * service file that lets the bus start the app. dbus_service_text checks the identifier with
 * is_bus_name, then passes the program path through exec_path. exec_path leaves the path bare when
 * every character is plain and otherwise wraps it in single quotes. An error from either step is
 * returned in place of the text.
 */
#include "app/packaging/dbus_service.h"

namespace kelo {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// dbus-daemon splits an Exec line as a shell does: a path of plain characters goes as it is, any other in
// single quotes.
Result<std::string> exec_path(std::string_view path) {
    std::string plain;
    // An empty path starts out quoted, so the Exec line still holds an argument ('') rather than
    // nothing.
    bool quote = path.empty();
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return Error{"a control character in the program's path"};
        quote = quote || !(is_letter(c) || is_digit(c) || c == '/' || c == '.' || c == '+');
    }
    if (!quote) return std::string(path);
    std::string quoted = "'";
    // A single quote cannot appear inside single quotes, so each one closes the quote, adds an
    // escaped quote and reopens it: a'b becomes 'a'\''b'.
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

bool is_bus_name(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    int elements = 0;
    while (true) {
        const std::size_t dot = id.find('.');
        const std::string_view element = id.substr(0, dot);
        // An empty element comes from a leading, trailing or doubled dot, as in "org..app", and is
        // refused.
        if (element.empty() || is_digit(element.front())) return false;
        for (const char c : element)
            if (!is_letter(c) && !is_digit(c)) return false;
        ++elements;
        if (dot == std::string_view::npos) break;
        id.remove_prefix(dot + 1);
    }
    // A single element is refused: "app" fails while "org.app" passes.
    return elements >= 2;
}

bool activated_over_bus(const Manifest& manifest, const KeloConfig& config) {
    return is_bus_name(manifest.identifier) && !config.multi_instance;
}

Result<std::string> dbus_service_text(const Manifest& manifest, std::string_view program) {
    if (!is_bus_name(manifest.identifier)) return Error{"the identifier '" + manifest.identifier + "' is no bus name"};
    const auto exec = exec_path(program);
    if (!exec.ok()) return exec.error();
    return "[D-BUS Service]\nName=" + manifest.identifier + "\nExec=" + exec.value() + " --gapplication-service\n";
}

}  // namespace kelo
