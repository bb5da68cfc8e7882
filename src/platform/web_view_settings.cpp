/*
 * Builds a new WebKitSettings from a window's plan and from the machine's input and graphics
 * devices; the caller owns the returned reference.
 */
#include "platform/web_view_settings.h"

#include "platform/drawing_mode.h"
#include "platform/swipe_devices.h"

namespace kelo::platform {

WebKitSettings* web_view_settings(const WindowPlan& plan) {
    WebKitSettings* settings = webkit_settings_new();
    // Passed through even when empty: the engine then uses its own.
    webkit_settings_set_user_agent(settings, plan.user_agent.c_str());
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    // Swipe navigation is set from the devices present when the window is created;
    // WebWindow::set_swipe_gestures can change it later.
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, swipe_device_present());
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    if (!has_gpu()) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return settings;
}

}  // namespace kelo::platform
