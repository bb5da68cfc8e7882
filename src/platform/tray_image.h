#pragma once

#include <optional>
#include <string>

#include "app/desktop/status_area.h"

namespace kelo::platform {

// The image file at `path` as tray pixels, or nothing when it cannot be read.
std::optional<TrayImage> tray_image_from_file(const std::string& path);
// The app's default window icon (GTK's default icon list, else its themed default icon name).
std::optional<TrayImage> default_window_tray_image();
// `image` with `count` drawn over its lower right corner at every size, as pixels only (a
// themed icon's name would let a host show the plain icon); a badge alone without an image.
TrayImage tray_image_with_count(const std::optional<TrayImage>& image, const std::string& count);

}  // namespace kelo::platform
