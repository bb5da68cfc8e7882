#include "platform/drawing_mode.h"

#include <glib.h>

namespace kelo::platform {

// Without a GPU, WebKit's GL compositing runs in software: a third more memory and a
// slower start for no visible gain, so such machines draw without it.
bool has_gpu() {
    static const bool found = [] {
        GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
        if (!dir) return false;
        bool render_node = false;
        while (const char* name = g_dir_read_name(dir)) render_node |= g_str_has_prefix(name, "renderD");
        g_dir_close(dir);
        return render_node;
    }();
    return found;
}

void choose_drawing_mode() {
    if (!has_gpu()) g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
}

}  // namespace kelo::platform
