#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

namespace kelo {

// A status-area icon's image as the desktop loaded it: a themed icon's name, or pixels.
struct TrayImage {
    struct Pixels {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> argb;  // each pixel's bytes as A, R, G, B
    };
    std::string icon_name;
    std::vector<Pixels> sizes;
};

struct TrayMenuItem {
    std::string id;
    std::string label;
};

// One event on the tray icon as the status area reports it.
struct TrayIconEvent {
    enum class Kind { click, double_click, enter, move, leave };
    enum class Button { left, right, middle };
    enum class ButtonState { up, down };
    Kind kind = Kind::click;
    Button button = Button::left;
    ButtonState state = ButtonState::up;
};

struct TrayPlan {
    std::string id;
    std::string title;
    std::vector<TrayMenuItem> menu;
    std::optional<TrayImage> image;
};

// What the tray reports, on the main thread.
struct TrayEvents {
    std::function<void(const std::string&)> menu_item;
    std::function<void(const TrayIconEvent&)> icon;
};

// The panel's status area, where the tray icon lives.
class StatusArea {
public:
    virtual ~StatusArea() = default;

    // An image file for the tray; nothing when it cannot be read.
    virtual std::optional<TrayImage> load_tray_image(const std::string& path) = 0;
    // The app's own window icon, when it has one.
    virtual std::optional<TrayImage> default_window_icon() const = 0;
    // An icon with a menu; an error when it cannot be put there.
    virtual Status create_tray(const TrayPlan& plan, TrayEvents events) = 0;
    // Takes down our tray icon made under `id`, if there is one.
    virtual void remove_tray(const std::string& id) = 0;
    // The count drawn on the tray icon, now and on any tray made later; nothing clears it.
    virtual void show_tray_count(const std::optional<std::string>& count) = 0;
};

}  // namespace kelo
