#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/config/manifest.h"
#include "util/error.h"

namespace kelo {

// The key that marks a login item as the app's own: the app changes or removes no other.
inline constexpr std::string_view kManagedKey = "X-Kelo-Managed";

// How a login item starts. Session settings turn one off in its file, and the app keeps it off.
struct Autostart {
    bool enabled = true;  // X-GNOME-Autostart-enabled
    bool hidden = false;  // Hidden=true: to every desktop, as if the file were not there
};

// A desktop entry that starts the app: its launcher, or its login item.
struct DesktopEntry {
    std::string name;
    std::string comment;  // empty: none
    std::string program;  // the program's absolute path
    std::string icon;
    std::string window_class;  // the windows' class, so docks group them under this entry
    std::optional<Autostart> autostart;  // set for the login item, which is marked as the app's
    // Launchers then ask the running app on the session bus to come forward, with their activation token,
    // and the bus starts it when it is not running. A login item leaves it out: it starts the program.
    bool dbus_activatable = false;
};

// The app's own entry, named and drawn after its manifest, starting `program`.
DesktopEntry app_desktop_entry(const Manifest& manifest, std::string program);

// The file's text; an error when the program's path cannot be written as a command line.
Result<std::string> desktop_entry_text(const DesktopEntry& entry);

// The value of `key` in the [Desktop Entry] group of a desktop entry file, as GLib reads one: the last
// one given, without the blanks around it; nothing when the key is not there.
std::optional<std::string> desktop_entry_value(std::string_view text, std::string_view key);

// A boolean value ("true" or "false", or GLib's "1" and "0"); nothing when absent or neither.
std::optional<bool> desktop_entry_boolean(std::string_view text, std::string_view key);

// One argument of an Exec line, quoted where the format asks for it.
Result<std::string> exec_argument(std::string_view argument);

}  // namespace kelo
