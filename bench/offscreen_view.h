// A web view for the benchmarks: drawn as on screen (mapped, so the engine paints it and runs its
// animation frames) inside an off-screen window, with the given scripts installed.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "platform/drawing_mode.h"
#include "platform/user_scripts.h"

// The toolkit started as the app starts it, so the views draw as the app's do: without a GPU, no compositor
// threads beside the page's main thread.
inline void start_toolkit(int* argc, char*** argv) {
    kelo::platform::choose_drawing_mode();
    gtk_init(argc, argv);
    kelo::platform::drawing_mode_chosen();
}

inline WebKitWebView* offscreen_view(WebKitWebContext* context, const std::vector<kelo::InitScript>& scripts) {
    WebKitUserContentManager* content = kelo::platform::user_content_with(scripts);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, nullptr));
    g_object_unref(content);
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    return view;
}
