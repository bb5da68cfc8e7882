#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/menu_model.h"

namespace kelo::platform {

// The menu as the application's menu bar: one action per item, each with its accelerators.
class AppMenuBar {
public:
    // `activated` runs after every item, once the item has done its work.
    AppMenuBar(GtkApplication* application, const std::vector<Submenu>& menu, MenuEvents events,
               std::function<void()> activated);
    ~AppMenuBar();
    AppMenuBar(const AppMenuBar&) = delete;
    AppMenuBar& operator=(const AppMenuBar&) = delete;

private:
    struct Item {
        AppMenuBar* bar;
        MenuItem item;
    };
    static void on_activate(GSimpleAction*, GVariant*, gpointer item);
    // The action's full name ("app.…"), made on first use.
    std::string action_for(const MenuItem& item);

    GtkApplication* application_;
    MenuEvents events_;
    std::function<void()> activated_;
    std::vector<std::unique_ptr<Item>> items_;
    std::vector<std::string> action_names_;  // without "app."
};

}  // namespace kelo::platform
