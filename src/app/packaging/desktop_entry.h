#pragma once

#include <string>
#include <string_view>

#include "app/config/manifest.h"
#include "util/error.h"

namespace kelo {

// A desktop entry that starts the app: its launcher, or its login item.
struct DesktopEntry {
    std::string name;
    std::string comment;  // empty: none
    std::string program;  // the program's absolute path
    std::string icon;
    std::string window_class;  // the windows' class, so docks group them under this entry
    bool autostart = false;
};

// The app's own entry, named and drawn after its manifest, starting `program`.
DesktopEntry app_desktop_entry(const Manifest& manifest, std::string program);

// The file's text; an error when the program's path cannot be written as a command line.
Result<std::string> desktop_entry_text(const DesktopEntry& entry);

// One argument of an Exec line, quoted where the format asks for it.
Result<std::string> exec_argument(std::string_view argument);

}  // namespace kelo
