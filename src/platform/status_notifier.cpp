/*
 * Exports a tray icon on D-Bus as two objects: one at kItemPath implementing
 * org.kde.StatusNotifierItem and one at kMenuPath implementing com.canonical.dbusmenu, both
 * described by the embedded introspection XML. start registers both objects, claims a per-process
 * item name and watches for the StatusNotifierWatcher; once a name and a watcher are both known,
 * register_with_watcher announces the item. Hosts then read properties through on_item_property
 * and the menu through GetLayout and related calls, and send clicks back as Activate or Event
 * calls, which are passed on to the TrayEvents callbacks. Menu id 0 is the root and ids 1 to n are
 * plan_.menu entries in order.
 */
#include "platform/status_notifier.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstring>

#include "platform/pending_activation.h"
#include "platform/tray_image.h"
#include "util/log.h"

namespace kelo::platform {

namespace {

// start relies on the order here: interfaces[0] is the item interface and interfaces[1] is the
// menu interface.
constexpr const char* kInterfaces = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
    <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
  </interface>
</node>)xml";

// Serves as both the bus name and the interface name of the watcher.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// The menu never changes, so its layout keeps its first revision.
constexpr guint32 kLayoutRevision = 1;

// Parsed once per process; null if the XML fails to parse, which start reports as an error.
GDBusNodeInfo* interfaces() {
    static GDBusNodeInfo* const info = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
    return info;
}

// Builds an a(iiay) with one (width, height, bytes) entry per image size, copying each size's ARGB
// bytes; with no image it yields an empty array, which the unused pixmap properties also return.
GVariant* pixmaps(const std::optional<TrayImage>& image) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (image)
        for (const TrayImage::Pixels& pixels : image->sizes)
            g_variant_builder_add(&builder, "(ii@ay)", pixels.width, pixels.height,
                                  g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixels.argb.data(),
                                                            pixels.argb.size(), 1));
    return g_variant_builder_end(&builder);
}

// A null or empty name list asks for every property.
bool wanted(const char* const* names, const char* name) {
    return !names || !names[0] || g_strv_contains(names, name);
}

// The builder takes over a floating value it adds; a value that is not wanted is sunk and released
// here so it does not leak.
void add_property(GVariantBuilder* builder, const char* const* names, const char* name, GVariant* value) {
    if (wanted(names, name)) g_variant_builder_add(builder, "{sv}", name, value);
    else g_variant_unref(g_variant_ref_sink(value));
}

}  // namespace

// Takes its own reference to the bus, so the caller may drop theirs; the cancellable ends pending
// watcher calls when the item is destroyed.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, std::string app_id, TrayPlan plan, TrayEvents events)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      app_id_(std::move(app_id)),
      plan_(std::move(plan)),
      events_(std::move(events)),
      cancellable_(g_cancellable_new()) {}

// Every id is checked because start may have stopped partway; the name watch and name ownership
// end before the objects are unregistered, so no callback is left holding this.
StatusNotifierItem::~StatusNotifierItem() {
    g_cancellable_cancel(cancellable_);
    if (watcher_watch_) g_bus_unwatch_name(watcher_watch_);
    if (name_owner_) g_bus_unown_name(name_owner_);
    if (menu_registration_) g_dbus_connection_unregister_object(bus_, menu_registration_);
    if (item_registration_) g_dbus_connection_unregister_object(bus_, item_registration_);
    g_object_unref(cancellable_);
    g_object_unref(bus_);
}

Status StatusNotifierItem::start() {
    GDBusNodeInfo* info = interfaces();
    if (!info) return Error{"the tray's bus interfaces do not parse"};
    // Static because GDBus keeps pointers to the vtables for as long as the objects are
    // registered.
    static const GDBusInterfaceVTable item_table{on_item_call, on_item_property, nullptr, {}};
    static const GDBusInterfaceVTable menu_table{on_menu_call, on_menu_property, nullptr, {}};
    GError* error = nullptr;
    // this is the user data of both objects, so the item must stay alive until the destructor
    // unregisters them.
    item_registration_ = g_dbus_connection_register_object(bus_, kItemPath, info->interfaces[0], &item_table, this,
                                                           nullptr, &error);
    // The menu is registered only if the item was; after a failure the ids already set are cleaned
    // up by the destructor.
    if (item_registration_)
        menu_registration_ = g_dbus_connection_register_object(bus_, kMenuPath, info->interfaces[1], &menu_table,
                                                               this, nullptr, &error);
    if (error) {
        Error failure{std::string("could not put the tray icon on the session bus: ") + error->message};
        g_error_free(error);
        return failure;
    }
    // The name hosts expect of an item; should another hold it, the watcher is told our unique name.
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    // For process 4242 the name is org.kde.StatusNotifierItem-4242-1; DO_NOT_QUEUE means that if
    // another holds it, the lost callback fires at once instead of waiting in line.
    name_owner_ = g_bus_own_name_on_connection(
        bus_, name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const char* owned, gpointer self) {
            auto* item = static_cast<StatusNotifierItem*>(self);
            // The name just owned becomes what the watcher is told.
            item->service_ = owned;
            item->register_with_watcher();
        },
        [](GDBusConnection* bus, const char*, gpointer self) {
            auto* item = static_cast<StatusNotifierItem*>(self);
            // The lost callback also fires when the connection closes (bus is null) or when a name
            // held earlier is later lost; only when no name was ever set does it fall back to the
            // connection's unique name.
            if (!item->service_.empty() || !bus) return;
            item->service_ = g_dbus_connection_get_unique_name(bus);
            item->register_with_watcher();
        },
        this, nullptr);
    // A tray host may come after us, or go and come back: each new watcher is told again.
    watcher_watch_ = g_bus_watch_name_on_connection(
        bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, gpointer self) {
            auto* item = static_cast<StatusNotifierItem*>(self);
            // Kept so that a name acquired later still knows whether a watcher is there.
            item->watcher_present_ = true;
            item->register_with_watcher();
        },
        [](GDBusConnection*, const char*, gpointer self) { static_cast<StatusNotifierItem*>(self)->watcher_present_ = false; },
        this, nullptr);
    // Succeeds even while no watcher is on the bus; announcing waits for one.
    return {};
}

void StatusNotifierItem::show_count(const std::optional<std::string>& count) {
    // An unchanged count redraws nothing and sends no signal.
    if (count == count_) return;
    count_ = count;
    // The badge is drawn once here rather than on every property read; a cleared count drops it,
    // and shown_image falls back to the plain image.
    counted_image_ = count ? std::optional(tray_image_with_count(plan_.image, *count)) : std::nullopt;
    // Before start has registered the item there are no hosts to tell, but the new image is still
    // stored for later reads.
    if (!item_registration_) return;
    // A broadcast with no destination; hosts respond by reading the icon properties again.
    g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, "org.kde.StatusNotifierItem", "NewIcon", nullptr,
                                  nullptr);
}

void StatusNotifierItem::register_with_watcher() {
    // Both the name and a watcher are needed; it is called from both name and watcher callbacks,
    // so whichever arrives second does the announcing, and each returning watcher is told again.
    if (!watcher_present_ || service_.empty()) return;
    // Asynchronous with the default timeout; the reply callback gets no user data, so it never
    // touches an item that may already be gone.
    g_dbus_connection_call(
        bus_, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", service_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            if (GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
                g_variant_unref(answer);
                return;
            }
            // Cancellation comes from the destructor and is expected, so it is not logged.
            if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                log_line(std::string("The tray host did not take the tray icon: ") + error->message);
            g_error_free(error);
        },
        nullptr);
}

void StatusNotifierItem::on_item_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    // Hosts send it just before the click it is for.
    if (std::strcmp(method, "ProvideXdgActivationToken") == 0) {
        const char* token = nullptr;
        g_variant_get(parameters, "(&s)", &token);
        offer_activation_token(token);
        // Answered with an empty reply; the token is not treated as a click.
        return g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    // Every remaining method, including Scroll and ones the XML does not list, is answered with an
    // empty success before anything is dispatched, so the host is not kept waiting on the core.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Hosts send a left click as Activate, a middle click as SecondaryActivate and ask
    // for a menu with ContextMenu; the core decides which of them does anything.
    using Event = TrayIconEvent;
    std::optional<Event::Button> button;
    if (std::strcmp(method, "Activate") == 0) button = Event::Button::left;
    else if (std::strcmp(method, "SecondaryActivate") == 0) button = Event::Button::middle;
    else if (std::strcmp(method, "ContextMenu") == 0) button = Event::Button::right;
    // Scroll and anything else without a button ends here.
    if (!button) return;
    begin_user_action();
    // A single release-style click is reported; the callback may be unset, in which case clicks
    // are ignored.
    if (item->events_.icon)
        item->events_.icon({.kind = Event::Kind::click, .button = *button, .state = Event::ButtonState::up});
}

GVariant* StatusNotifierItem::on_item_property(GDBusConnection*, const char*, const char*, const char*,
                                               const char* property, GError** error, gpointer self) {
    const auto* item = static_cast<StatusNotifierItem*>(self);
    const std::string name = property;
    // The badged image while a count is set, otherwise the plan's image, possibly none.
    const std::optional<TrayImage>& image = item->shown_image();
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(item->app_id_.c_str());
    if (name == "Title") return g_variant_new_string(item->plan_.title.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    // With no image the name is empty and the pixmap below is an empty array too.
    if (name == "IconName") return g_variant_new_string(image ? image->icon_name.c_str() : "");
    if (name == "IconPixmap") return pixmaps(image);
    if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
        name == "AttentionMovieName")
        return g_variant_new_string("");
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return pixmaps(std::nullopt);
    // An empty tooltip: no title, no icon, no text.
    if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", pixmaps(std::nullopt), "", "");
    // False tells hosts that the item is not only a menu, so a left click arrives as Activate.
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    // Unknown names fail with the standard D-Bus error.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

// The caller must check id with has_item first: ids above 0 index plan_.menu at id minus one, so
// id 3 reads plan_.menu[2].
GVariant* StatusNotifierItem::item_properties(int id, const char* const* names) const {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    // The root has only one property, saying that its children form a submenu.
    if (id == 0) {
        add_property(&builder, names, "children-display", g_variant_new_string("submenu"));
    } else {
        const TrayMenuItem& entry = plan_.menu[static_cast<std::size_t>(id - 1)];
        add_property(&builder, names, "type", g_variant_new_string("standard"));
        add_property(&builder, names, "label", g_variant_new_string(entry.label.c_str()));
        add_property(&builder, names, "enabled", g_variant_new_boolean(TRUE));
        add_property(&builder, names, "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&builder);
}

// Only the root has children; any depth but 0 includes them, so a negative depth (-1, then -2 for
// children) means unlimited, and GetLayout(0, 1) gives the root and each entry with no children of
// their own.
GVariant* StatusNotifierItem::layout(int id, int depth, const char* const* names) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (id == 0 && depth != 0)
        for (int child = 1; child <= static_cast<int>(plan_.menu.size()); ++child)
            g_variant_builder_add(&children, "v", layout(child, depth - 1, names));
    // Passing the builder's address ends it inside g_variant_new; the result is floating for the
    // caller to take over.
    return g_variant_new("(i@a{sv}av)", id, item_properties(id, names), &children);
}

void StatusNotifierItem::menu_event(int id, const char* event) {
    // The root and every event other than clicked, such as hovers or opened, are dropped.
    if (id <= 0 || !has_item(id) || std::strcmp(event, "clicked") != 0) return;
    begin_user_action();
    // The core is handed the entry's own id from the plan, not its menu position.
    if (events_.menu_item) events_.menu_item(plan_.menu[static_cast<std::size_t>(id - 1)].id);
}

void StatusNotifierItem::on_menu_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    const std::string name = method;
    // Shared reply for any id has_item rejects.
    const auto unknown_item = [invocation](int id) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "no menu item %d", id);
    };
    if (name == "GetLayout") {
        gint32 parent = 0, depth = 0;
        g_autofree const char** names = nullptr;
        // ^a&s yields an array of strings borrowed from parameters; g_autofree frees only the
        // array itself.
        g_variant_get(parameters, "(ii^a&s)", &parent, &depth, &names);
        // A GetLayout for an unknown parent fails with invalid arguments.
        if (!item->has_item(parent)) return unknown_item(parent);
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(u@(ia{sv}av))", kLayoutRevision, item->layout(parent, depth, names)));
    } else if (name == "GetGroupProperties") {
        g_autoptr(GVariant) ids = nullptr;
        g_autofree const char** names = nullptr;
        g_variant_get(parameters, "(@ai^a&s)", &ids, &names);
        gsize count = 0;
        // A view into ids without copying; count is 0 when no ids were sent.
        const auto* wanted_ids = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
        GVariantBuilder result;
        g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
        // No ids asks for every item.
        const int total = static_cast<int>(item->plan_.menu.size());
        // With three entries and no ids, i runs 0 to 3 and covers the root and all entries; with
        // ids given, unknown ones are skipped rather than answered with an error.
        for (int i = 0; i < (count ? static_cast<int>(count) : total + 1); ++i) {
            const int id = count ? wanted_ids[i] : i;
            if (item->has_item(id)) g_variant_builder_add(&result, "(i@a{sv})", id, item->item_properties(id, names));
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
    } else if (name == "GetProperty") {
        gint32 id = 0;
        const char* property = nullptr;
        g_variant_get(parameters, "(i&s)", &id, &property);
        if (!item->has_item(id)) return unknown_item(id);
        // Asking for just this one property builds only that property.
        const char* names[] = {property, nullptr};
        // item_properties returns a floating value; sinking it lets g_autoptr release it.
        g_autoptr(GVariant) properties = g_variant_ref_sink(item->item_properties(id, names));
        g_autoptr(GVariant) value = g_variant_lookup_value(properties, property, nullptr);
        // Fails for a property the item does not have, such as label on the root (id 0).
        if (!value)
            return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                         "menu item %d has no property %s", id, property);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    } else if (name == "Event") {
        gint32 id = 0;
        const char* event = nullptr;
        // The event's data and timestamp are skipped.
        g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
        if (!item->has_item(id)) return unknown_item(id);
        // Answered first: the click may end the app.
        const std::string event_id = event;
        // event is copied into event_id before this, since replying releases the invocation, which
        // holds the parameters that event points into.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        item->menu_event(id, event_id.c_str());
    } else if (name == "EventGroup") {
        g_autoptr(GVariantIter) events = nullptr;
        g_variant_get(parameters, "(a(isvu))", &events);
        std::vector<std::pair<int, std::string>> known;
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        gint32 id = 0;
        const char* event = nullptr;
        // g_variant_iter_loop reuses event on each pass, so each one is copied into a std::string.
        while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
            if (item->has_item(id)) known.emplace_back(id, event);
            else g_variant_builder_add(&errors, "i", id);
        }
        // Unknown ids are returned as errors; as with Event, the reply goes first and known clicks
        // are dispatched after.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
        for (const auto& [known_id, known_event] : known) item->menu_event(known_id, known_event.c_str());
    } else if (name == "AboutToShow") {
        // The menu never changes, so no update is ever needed.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (name == "AboutToShowGroup") {
        g_autoptr(GVariantIter) ids = nullptr;
        g_variant_get(parameters, "(ai)", &ids);
        GVariantBuilder updates, errors;
        g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        gint32 id = 0;
        // The updates list stays empty; only unknown ids are reported, as errors.
        while (g_variant_iter_next(ids, "i", &id))
            if (!item->has_item(id)) g_variant_builder_add(&errors, "i", id);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
    } else {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                              method);
    }
}

// The menu's own properties are fixed and use no item state, so self is unused.
GVariant* StatusNotifierItem::on_menu_property(GDBusConnection*, const char*, const char*, const char*,
                                               const char* property, GError** error, gpointer) {
    const std::string name = property;
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string("ltr");
    if (name == "Status") return g_variant_new_string("normal");
    if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

}  // namespace kelo::platform
