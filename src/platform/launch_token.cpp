#include "platform/launch_token.h"

#include <string>

namespace kelo::platform {

namespace {

// Tokens are short; anything longer is not one.
constexpr std::size_t kLongestToken = 4096;

std::string& launch_token() {
    static std::string token;
    return token;
}

void take_launch_token() {
    const char* wayland = g_getenv("XDG_ACTIVATION_TOKEN");
    const char* x11 = g_getenv("DESKTOP_STARTUP_ID");
    const char* token = wayland && *wayland ? wayland : x11;
    if (token && *token && std::char_traits<char>::length(token) < kLongestToken && g_utf8_validate(token, -1, nullptr))
        launch_token() = token;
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

void class_init(gpointer type_class, gpointer) {
    G_APPLICATION_CLASS(type_class)->add_platform_data = add_platform_data;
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
