/* Prints a new xdg-activation token of the compositor at WAYLAND_DISPLAY, as a launcher gets one to hand to
 * the application it starts (in XDG_ACTIVATION_TOKEN). */
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

/* Set by on_global when the registry announces the activation global; main stops with an error if
   it is still null after the first roundtrip. */
static struct xdg_activation_v1* activation;
/* on_done copies the token here with snprintf, so a longer token is cut to 511 bytes plus the
   terminator. */
static char token_text[512];
/* Becomes 1 in on_done, and the dispatch loop in main waits for it. */
static int done;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    (void)data, (void)version;
    /* Binds version 1 of the interface, whatever version the compositor offers. */
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static void on_done(void* data, struct xdg_activation_token_v1* token, const char* text) {
    (void)data, (void)token;
    snprintf(token_text, sizeof token_text, "%s", text);
    done = 1;
}

static const struct xdg_activation_token_v1_listener token_listener = {on_done};

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    /* This roundtrip delivers the globals the registry announces on binding, so activation is
       bound by now if the compositor offers it. */
    wl_display_roundtrip(display);
    if (!activation) {
        fprintf(stderr, "the compositor offers no xdg_activation_v1\n");
        return 1;
    }
    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, NULL);
    /* The commit sets no surface, serial or app id first, so the request carries none of them; the
       compositor answers with a done event. */
    xdg_activation_token_v1_commit(token);
    /* Blocks in dispatch until done arrives, or stops when dispatch fails with -1. */
    while (!done && wl_display_dispatch(display) != -1) {
    }
    /* A lost connection leaves done at 0, so the tool exits with 1 and prints nothing. */
    if (!done) return 1;
    printf("%s\n", token_text);
    wl_display_disconnect(display);
    return 0;
}
