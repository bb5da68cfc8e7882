#include "platform/launch_token.h"

#include <cstring>
#include <string>

#include "platform/pending_activation.h"

namespace kelo::platform {

namespace {

std::string& launch_token() {
    static std::string token;
    return token;
}

void take_launch_token() {
    const char* wayland = g_getenv("XDG_ACTIVATION_TOKEN");
    const char* x11 = g_getenv("DESKTOP_STARTUP_ID");
    const char* token = wayland && *wayland ? wayland : x11;
    if (is_activation_token(token)) launch_token() = token;
    g_unsetenv("XDG_ACTIVATION_TOKEN");
    // A first launch shows its window with it: GDK reads it from here, and takes it out again.
    if (launch_token().empty()) g_unsetenv("DESKTOP_STARTUP_ID");
    else g_setenv("DESKTOP_STARTUP_ID", launch_token().c_str(), TRUE);
}

void add_platform_data(GApplication* application, GVariantBuilder* builder) {
    // GApplication's own data (the folder); GtkApplication's startup id is this one, when GTK has it at all.
    auto* base = static_cast<GApplicationClass*>(g_type_class_peek(G_TYPE_APPLICATION));
    base->add_platform_data(application, builder);
    const std::string& token = launch_token();
    if (token.empty()) return;
    // GTK 3 reads the first name, GTK 4 and others the second.
    g_variant_builder_add(builder, "{sv}", "desktop-startup-id", g_variant_new_string(token.c_str()));
    g_variant_builder_add(builder, "{sv}", "activation-token", g_variant_new_string(token.c_str()));
}

// GTK 3 reads only desktop-startup-id and leaves it for whichever window is presented next. Here a launcher's
// token, by either name, goes the way the tray's and the notifications' go: to the window this activation
// presents, and to no later one.
void before_emit(GApplication* application, GVariant* platform_data) {
    const char* token = nullptr;
    if (!g_variant_lookup(platform_data, "activation-token", "&s", &token))
        g_variant_lookup(platform_data, "desktop-startup-id", "&s", &token);
    GVariantBuilder rest;
    g_variant_builder_init(&rest, G_VARIANT_TYPE_VARDICT);
    GVariantIter entries;
    g_variant_iter_init(&entries, platform_data);
    const char* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_loop(&entries, "{&sv}", &key, &value))
        if (std::strcmp(key, "activation-token") != 0 && std::strcmp(key, "desktop-startup-id") != 0)
            g_variant_builder_add(&rest, "{sv}", key, value);
    g_autoptr(GVariant) without_token = g_variant_ref_sink(g_variant_builder_end(&rest));
    auto* base = static_cast<GApplicationClass*>(g_type_class_peek(GTK_TYPE_APPLICATION));
    base->before_emit(application, without_token);
    begin_user_action(token && *token ? std::optional<std::string>(token) : std::nullopt);
}

void class_init(gpointer type_class, gpointer) {
    G_APPLICATION_CLASS(type_class)->add_platform_data = add_platform_data;
    G_APPLICATION_CLASS(type_class)->before_emit = before_emit;
}

GType application_type() {
    static GType type = g_type_register_static_simple(GTK_TYPE_APPLICATION, "KeloApplication",
                                                      sizeof(GtkApplicationClass), class_init,
                                                      sizeof(GtkApplication), nullptr, GTypeFlags(0));
    return type;
}

}  // namespace

GtkApplication* application_passing_launch_token(const char* id, GApplicationFlags flags) {
    take_launch_token();
    return GTK_APPLICATION(g_object_new(application_type(), "application-id", id, "flags", flags, nullptr));
}

}  // namespace kelo::platform
