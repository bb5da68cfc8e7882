#pragma once

#include <optional>
#include <string>

#include "app/config/manifest.h"
#include "app/desktop/desktop.h"
#include "app/desktop/window_plan.h"

namespace kelo {

// What the main window remembers across runs, in the application data folder.

// The address to reopen, if a usable one was saved; problems are printed, not returned.
std::optional<std::string> read_last_url(const Manifest& manifest);
// Saves the main window's address when it is an http or https one.
void save_last_url(const Desktop& desktop, const Manifest& manifest);

// The title-bar colour the page last chose, if one was saved and is well formed.
std::optional<Rgb> read_title_bar_color(const Manifest& manifest);
// Remembers the colour the main window's page chose; other windows remember nothing.
void remember_title_bar_color(const Manifest& manifest, const std::string& label, const Rgb& color);

}  // namespace kelo
