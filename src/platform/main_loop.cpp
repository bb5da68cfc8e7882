/*
 * Hands work to the GLib main loop, either at once when idle or after a delay. Each function is
 * moved to the heap, runs once through run_once, and is deleted by destroy_work.
 */
#include "platform/main_loop.h"

#include <glib.h>

namespace kelo::platform {

namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    // Removing the source after its single run makes GLib call destroy_work, which frees the
    // function.
    return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post_to_main(std::function<void()> work) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)), destroy_work);
}

void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> work) {
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_once,
                       new std::function<void()>(std::move(work)), destroy_work);
}

}  // namespace kelo::platform
