#include "platform/drawing_mode.h"

#include <dlfcn.h>
#include <glib.h>

namespace kelo::platform {

namespace {

constexpr const char* kNoCompositing = "WEBKIT_DISABLE_COMPOSITING_MODE";
constexpr const char* kToolkitGl = "GDK_GL";
constexpr const char* kGlVendors = "__EGL_VENDOR_LIBRARY_FILENAMES";
constexpr const char* kGlVendorFolders = "__EGL_VENDOR_LIBRARY_DIRS";

bool toolkit_gl_held = false;
bool compositing_held = false;  // for the life of the process: the engine reads it for every view

// A variable the user has not set, set for this process; whether it was.
bool hold(const char* name, const char* value) { return !g_getenv(name) && g_setenv(name, value, FALSE); }

// libglvnd reads its list of GL drivers once, at the process's first EGL call: made now with a list of none,
// this process's EGL has no driver to load, and the variable goes before any other thread or process starts.
void leave_egl_without_driver() {
    using QueryString = const char* (*)(void* display, int name);
    constexpr int kExtensions = 0x3055;  // EGL_EXTENSIONS
    if (g_getenv(kGlVendors) || g_getenv(kGlVendorFolders)) return;
    // Only libglvnd's dispatcher reads that list; another libEGL would load its driver right here.
    if (!dlsym(RTLD_DEFAULT, "__glDispatchInit")) return;
    auto query = reinterpret_cast<QueryString>(dlsym(RTLD_DEFAULT, "eglQueryString"));
    if (!query) return;
    g_setenv(kGlVendors, "/dev/null/no-driver", TRUE);
    query(nullptr, kExtensions);
    g_unsetenv(kGlVendors);
}

}  // namespace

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
    if (has_gpu()) return;
    compositing_held = hold(kNoCompositing, "1");
    toolkit_gl_held = hold(kToolkitGl, "disable");
    leave_egl_without_driver();
}

void drawing_mode_chosen() {
    // glibc's unsetenv never frees nor moves the environment's array, so a read on the bus thread stays sound.
    if (toolkit_gl_held) g_unsetenv(kToolkitGl);
    toolkit_gl_held = false;
}

gchar** environment_for_programs() {
    gchar** environment = g_get_environ();
    return compositing_held ? g_environ_unsetenv(environment, kNoCompositing) : environment;
}

void leave_drawing_mode_out(GAppLaunchContext* context) {
    if (compositing_held) g_app_launch_context_unsetenv(context, kNoCompositing);
}

}  // namespace kelo::platform
