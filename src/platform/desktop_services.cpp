/*
 * Implements the desktop services on GTK and the session bus: opening URLs with the default
 * handler, revealing a file in the file manager with a fallback to its folder, the launcher badge
 * signal, the clipboard, the preferred languages and the about dialog. It also forwards
 * notifications, global shortcuts and the menu bar to helper objects. Each bus-dependent call
 * looks up the application's D-Bus connection afresh and falls back or returns early when there is
 * none. Global shortcuts use key grabs on X11 and the portal elsewhere. bind_global_shortcut
 * relies on the events and the portal object that start_global_shortcuts stores.
 */
#include "platform/desktop_services.h"

#include "app/invoke/dock_badge.h"
#include "platform/display_server.h"
#include "platform/drawing_mode.h"
#include "util/log.h"

namespace kelo::platform {

namespace {

// A reveal in flight: when the file manager cannot show the file, its folder opens instead.
struct PendingReveal {
    // Used to open the folder through open_external, so the fallback takes the same launch path as
    // any URL.
    DesktopServices& services;
    std::filesystem::path folder;
    std::function<void(Status)> done;

    // Reports the result of opening the folder, or an error if its path cannot become a file URI.
    void open_folder() {
        g_autofree char* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
        done(uri ? services.open_external(uri) : Status(Error{"not a local file: " + folder.string()}));
    }
};

}  // namespace

// Null when the application holds no bus connection, for example before it is registered, so every
// caller checks it.
GDBusConnection* GtkDesktopServices::bus() const {
    return g_application_get_dbus_connection(G_APPLICATION(application_));
}

Status GtkDesktopServices::open_external(const std::string& url) {
    // The desktop's launch context, so the program it starts may take the focus it is given.
    g_autoptr(GdkAppLaunchContext) context = gdk_display_get_app_launch_context(gdk_display_get_default());
    leave_drawing_mode_out(G_APP_LAUNCH_CONTEXT(context));
    GError* error = nullptr;
    // A failure without a GError means no handler was found, and the message then names the URL.
    if (g_app_info_launch_default_for_uri(url.c_str(), G_APP_LAUNCH_CONTEXT(context), &error)) return {};
    Error failure{error ? error->message : "no application opens " + url};
    g_clear_error(&error);
    return failure;
}

void GtkDesktopServices::reveal_file(const std::filesystem::path& file, std::function<void(Status)> done) {
    g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    // Heap-allocated because it travels with the D-Bus call; each path below deletes it, either
    // directly or through the callback's unique_ptr.
    auto* pending = new PendingReveal{*this, file.parent_path(), std::move(done)};
    // With no bus, or with a path that cannot become a file URI, the folder opens at once.
    if (!bus() || !uri) {
        pending->open_folder();
        delete pending;
        return;
    }
    const char* items[] = {uri, nullptr};
    // ShowItems takes a list of URIs and a startup id, sent empty here; a reply within 5000
    // milliseconds counts as success.
    g_dbus_connection_call(
        bus(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
            GError* error = nullptr;
            if (GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
                g_variant_unref(answer);
                pending->done({});
            } else {
                g_error_free(error);
                // Any failure, including the absence of a file manager on the bus, falls back to
                // opening the parent folder, and the error text is dropped.
                pending->open_folder();
            }
        },
        pending);
}

void GtkDesktopServices::set_badge(const std::optional<std::string>& text) {
    // The launcher-entry signal: docks that know it show a count, or mark the app as wanting attention.
    if (!bus()) return;
    // Text that the check accepts is parsed in base 10 and shown as the count; any other text
    // hides the count and sets urgent; no text hides the count and clears urgent.
    gint64 count = 0;
    const bool numeric = is_badge_count(text);
    if (numeric) count = g_ascii_strtoll(text->c_str(), nullptr, 10);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(numeric));
    g_variant_builder_add(&properties, "{sv}", "urgent", g_variant_new_boolean(text && !numeric));
    const std::string app_uri = "application://" + options_.application_id + ".desktop";
    GError* error = nullptr;
    // With a null destination the signal is broadcast to every listener on the bus.
    g_dbus_connection_emit_signal(bus(), nullptr, "/org/kelo/LauncherEntry", "com.canonical.Unity.LauncherEntry",
                                  "Update", g_variant_new("(sa{sv})", app_uri.c_str(), &properties), &error);
    if (error) {
        log_line(std::string("Failed to update the launcher badge: ") + error->message);
        g_error_free(error);
    }
}

Status GtkDesktopServices::copy_to_clipboard(const std::string& text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return Error{"no clipboard"};
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    return {};
}

std::vector<std::string> GtkDesktopServices::preferred_languages() const {
    std::vector<std::string> languages;
    // The list runs from the most to the least preferred locale and ends with the C locale.
    for (const char* const* name = g_get_language_names(); *name; ++name) {
        // The C locale names no language.
        const std::string_view locale = *name;
        // Only the part before the codeset is compared, so C.UTF-8 is dropped as well; the full
        // locale name is what gets kept.
        const std::string_view base = locale.substr(0, locale.find('.'));
        if (base != "C" && base != "POSIX") languages.emplace_back(locale);
    }
    return languages;
}

void GtkDesktopServices::show_about(const std::string& name, const std::string& parent) {
    // An empty parent, or one with no window found for it, leaves the dialog without a transient
    // parent.
    GtkWindow* owner = parent.empty() ? nullptr : windows_.gtk_window_of(parent);
    GtkWidget* dialog = gtk_about_dialog_new();
    gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(dialog), name.c_str());
    if (owner) gtk_window_set_transient_for(GTK_WINDOW(dialog), owner);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Any response, closing included, destroys the dialog, so no reference to it is kept.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void GtkDesktopServices::connect_notifications(NotificationEvents events,
                                               std::function<void(std::optional<NotificationServer>)> changed) {
    notifications_.connect(bus(), options_.product_name, options_.application_id, std::move(events),
                           std::move(changed));
}

void GtkDesktopServices::show_notification(const DesktopNotification& notification,
                                           std::function<void(Result<std::uint32_t>)> shown) {
    notifications_.show(notification, std::move(shown));
}

void GtkDesktopServices::withdraw_notification(std::uint32_t number) { notifications_.withdraw(number); }

Status GtkDesktopServices::start_global_shortcuts(ShortcutEvents events) {
    shortcut_events_ = events;
    // On X11 keys are grabbed directly; the stored copy of events is still kept for
    // bind_global_shortcut.
    if (display_is_x11()) return global_shortcuts_.start(std::move(events));
    // Nothing may grab keys here: the desktop binds them for the app, through its portal.
    portal_shortcuts_ = std::make_unique<PortalShortcuts>();
    // The portal gets a callback that reads the toggle action's command when it is called, so it
    // sees a command installed later by bind_global_shortcut.
    return portal_shortcuts_->start(bus(), std::move(events), [this] { return toggle_window_.command(); });
}

Status GtkDesktopServices::bind_global_shortcut(const Shortcut& shortcut, const std::string& description) {
    // The same toggle as a command, for the desktop's own keyboard settings.
    toggle_window_.install(application_, shortcut_events_, shortcut);
    // Once the portal exists it takes every binding; otherwise the X11 grabs do.
    return portal_shortcuts_ ? portal_shortcuts_->bind(shortcut, description) : global_shortcuts_.bind(shortcut);
}

Status GtkDesktopServices::set_app_menu(const std::vector<Submenu>& menu, MenuEvents events) {
    // The old bar takes its actions with it first, so the new one's are never removed with them.
    menu_bar_.reset();
    menu_bar_ = std::make_unique<AppMenuBar>(application_, menu, std::move(events), [this] { windows_.hide_menu_bars(); });
    return {};
}

}  // namespace kelo::platform
