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
    const char* accelerator;  // GTK's notation; nullptr for none
};

// The desktop's usual labels and keys. Hide and Minimize get no key: here a stray press
// would make the whole app vanish with nothing on screen to bring it back.
StandardLook look(StandardItem item) {
    switch (item) {
        case StandardItem::about: return {"about", "About", nullptr};
        case StandardItem::hide: return {"hide", "Hide", nullptr};
        case StandardItem::quit: return {"quit", "Quit", "<Control>q"};
        case StandardItem::close_window: return {"close-window", "Close Window", "<Control>w"};
        case StandardItem::undo: return {"undo", "Undo", "<Control>z"};
        case StandardItem::redo: return {"redo", "Redo", "<Control><Shift>z"};
        case StandardItem::cut: return {"cut", "Cut", "<Control>x"};
        case StandardItem::copy: return {"copy", "Copy", "<Control>c"};
        case StandardItem::paste: return {"paste", "Paste", "<Control>v"};
        case StandardItem::select_all: return {"select-all", "Select All", "<Control>a"};
        case StandardItem::fullscreen: return {"fullscreen", "Toggle Fullscreen", "F11"};
        case StandardItem::minimize: return {"minimize", "Minimize", nullptr};
        case StandardItem::maximize: return {"maximize", "Maximize", nullptr};
    }
    return {"about", "About", nullptr};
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
            const std::string label = item.label.empty() ? look(item.standard).label : item.label;
            g_menu_append(section, label.c_str(), action_for(item).c_str());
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
    std::vector<std::string> accelerators;
    if (item.kind == MenuItem::Kind::own) {
        name = "item-" + item.id;
        std::replace(name.begin(), name.end(), '_', '-');  // action names take no "_"
        accelerators = gtk_accelerators(item.accelerator);
    } else {
        const StandardLook standard = look(item.standard);
        name = standard.action;
        if (standard.accelerator) accelerators.emplace_back(standard.accelerator);
    }
    const std::string full = "app." + name;
    // An item may appear twice (Close Window); one action serves both.
    if (std::find(action_names_.begin(), action_names_.end(), name) != action_names_.end()) return full;

    GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
    g_simple_action_set_enabled(action, item.enabled);
    items_.push_back(std::make_unique<Item>(Item{this, item}));
    g_signal_connect(action, "activate", G_CALLBACK(on_activate), items_.back().get());
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
    g_object_unref(action);
    action_names_.push_back(name);

    std::vector<const char*> accels;
    for (const std::string& accelerator : accelerators) accels.push_back(accelerator.c_str());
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
    if (bar->activated_) bar->activated_();
}

AppMenuBar::~AppMenuBar() {
    for (const std::string& name : action_names_) g_action_map_remove_action(G_ACTION_MAP(application_), name.c_str());
    g_object_unref(application_);
}

}  // namespace kelo::platform
