#include "platform/web_view_settings.h"

#include "platform/swipe_devices.h"

namespace kelo::platform {

namespace {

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

}  // namespace

WebKitSettings* web_view_settings(const WindowPlan& plan) {
    WebKitSettings* settings = webkit_settings_new();
    // Passed through even when empty: the engine then uses its own.
    webkit_settings_set_user_agent(settings, plan.user_agent.c_str());
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, swipe_device_present());
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    if (!has_gpu()) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return settings;
}

}  // namespace kelo::platform
