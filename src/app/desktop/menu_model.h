#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kelo {

// Items the desktop provides itself: it labels them and gives them its usual keys.
enum class StandardItem {
    about, hide, quit, close_window, undo, redo, cut, copy, paste, select_all, fullscreen, minimize, maximize
};

// The engine's own editing commands; paste as plain text runs on the clipboard the page itself cannot read.
enum class EditingCommand { undo, redo, cut, copy, paste, select_all, paste_as_plain_text };

struct MenuItem {
    enum class Kind { separator, standard, own };
    Kind kind = Kind::separator;
    StandardItem standard = StandardItem::about;
    std::string id;           // an own item's identifier, which the handler dispatches on
    std::string label;        // an own item's label; About's text
    std::string accelerator;  // "CmdOrCtrl+Shift+G", "CmdOrCtrl+Option+I"; empty for none
    // The page's scripts act on this key, so the menu shows it but does not bind it: one key, one action.
    bool key_left_to_page = false;
    bool enabled = true;
};

struct Submenu {
    std::string title;
    std::vector<MenuItem> items;
};

// What the menu reports, on the main thread: a click or an accelerator alike.
struct MenuEvents {
    std::function<void(const std::string& id)> own_item;
    std::function<void(StandardItem)> standard_item;
};

}  // namespace kelo
