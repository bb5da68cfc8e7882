/*
 * Builds a GTK application menu bar from the menu model and wires each item to an action on the
 * application. The constructor walks the submenus, splits their items into sections at separators,
 * and asks action_for for each item's action name. action_for registers an action once per name,
 * keeps a heap Item holding the bar and the item as the signal's data, and binds accelerators.
 * on_activate routes an activation to the own-item or standard-item event, then to the activated
 * callback. The destructor removes every registered action and drops the application reference
 * taken at construction.
 */
#include "platform/app_menu_bar.h"

#include "platform/accelerators.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace kelo::platform {

namespace {

struct StandardLook {
    const char* action;
    const char* label;
};

// Gives each standard item its action name and default label.
StandardLook look(StandardItem item) {
    switch (item) {
        case StandardItem::about: return {"about", "About"};
        case StandardItem::hide: return {"hide", "Hide"};
        case StandardItem::quit: return {"quit", "Quit"};
        case StandardItem::close_window: return {"close-window", "Close Window"};
        case StandardItem::undo: return {"undo", "Undo"};
        case StandardItem::redo: return {"redo", "Redo"};
        case StandardItem::cut: return {"cut", "Cut"};
        case StandardItem::copy: return {"copy", "Copy"};
        case StandardItem::paste: return {"paste", "Paste"};
        case StandardItem::select_all: return {"select-all", "Select All"};
        case StandardItem::fullscreen: return {"fullscreen", "Toggle Fullscreen"};
        case StandardItem::minimize: return {"minimize", "Minimize"};
        case StandardItem::maximize: return {"maximize", "Maximize"};
    }
    // A value outside the switch maps to About.
    return {"about", "About"};
}

}  // namespace

AppMenuBar::AppMenuBar(GtkApplication* application, const std::vector<Submenu>& menu, MenuEvents events,
                       std::function<void()> activated)
    : application_(GTK_APPLICATION(g_object_ref(application))), events_(std::move(events)),
      activated_(std::move(activated)) {
    GMenu* bar = g_menu_new();
    for (const Submenu& submenu : menu) {
        GMenu* body = g_menu_new();
        GMenu* section = g_menu_new();
        // Appends the current section only if it has items, so leading or repeated separators make
        // no empty sections, then starts a fresh one.
        const auto close_section = [&] {
            if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) g_menu_append_section(body, nullptr, G_MENU_MODEL(section));
            g_object_unref(section);
            section = g_menu_new();
        };
        for (const MenuItem& item : submenu.items) {
            if (item.kind == MenuItem::Kind::separator) {
                close_section();
                continue;
            }
            // An empty label takes the default label of the item's standard kind.
            const std::string label = item.label.empty() ? look(item.standard).label : item.label;
            GMenuItem* entry = g_menu_item_new(label.c_str(), action_for(item).c_str());
            // Shown beside the item, bound by nobody: the page acts on it.
            if (const auto keys = gtk_accelerators(item.accelerator); item.key_left_to_page && !keys.empty())
                g_menu_item_set_attribute(entry, "accel", "s", keys.front().c_str());
            g_menu_append_item(section, entry);
            g_object_unref(entry);
        }
        close_section();
        g_object_unref(section);
        g_menu_append_submenu(bar, submenu.title.c_str(), G_MENU_MODEL(body));
        g_object_unref(body);
    }
    gtk_application_set_menubar(application_, G_MENU_MODEL(bar));
    g_object_unref(bar);
}

std::string AppMenuBar::action_for(const MenuItem& item) {
    std::string name;
    if (item.kind == MenuItem::Kind::own) {
        name = "item-" + item.id;
        // For example, an own item with id "open_file" becomes action "item-open-file". This also
        // means "a_b" and "a-b" share one action.
        std::replace(name.begin(), name.end(), '_', '-');  // action names take no "_"
    } else {
        name = look(item.standard).action;
    }
    const std::vector<std::string> accelerators =
        item.key_left_to_page ? std::vector<std::string>() : gtk_accelerators(item.accelerator);
    const std::string full = "app." + name;
    // An item may appear twice (Close Window); one action serves both.
    if (std::find(action_names_.begin(), action_names_.end(), name) != action_names_.end()) return full;

    GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
    g_simple_action_set_enabled(action, item.enabled);
    // A unique_ptr keeps the Item's address stable while the vector grows, because that address is
    // the signal's data.
    items_.push_back(std::make_unique<Item>(Item{this, item}));
    g_signal_connect(action, "activate", G_CALLBACK(on_activate), items_.back().get());
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
    g_object_unref(action);
    action_names_.push_back(name);

    std::vector<const char*> accels;
    for (const std::string& accelerator : accelerators) accels.push_back(accelerator.c_str());
    // GTK reads the list up to a null entry. An empty list clears any accelerators on the action.
    accels.push_back(nullptr);
    gtk_application_set_accels_for_action(application_, full.c_str(), accels.data());
    return full;
}

void AppMenuBar::on_activate(GSimpleAction*, GVariant*, gpointer data) {
    const auto* entry = static_cast<Item*>(data);
    AppMenuBar* bar = entry->bar;
    if (entry->item.kind == MenuItem::Kind::own) {
        if (bar->events_.own_item) bar->events_.own_item(entry->item.id);
    } else if (bar->events_.standard_item) {
        bar->events_.standard_item(entry->item.standard);
    }
    // activated runs after every activation, even when no event handler is set for the item.
    if (bar->activated_) bar->activated_();
}

AppMenuBar::~AppMenuBar() {
    // Removing the actions keeps the application, which the bar only references, from calling
    // on_activate with an Item freed along with this bar.
    for (const std::string& name : action_names_) g_action_map_remove_action(G_ACTION_MAP(application_), name.c_str());
    g_object_unref(application_);
}

}  // namespace kelo::platform
