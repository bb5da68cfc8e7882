#include "platform/media_settings.h"

namespace kelo::platform {

void enable_media_for_calls(WebKitSettings* settings, bool controlled_by_automation) {
    webkit_settings_set_enable_media_stream(settings, TRUE);
    // Harmless where the engine is built without WebRTC (Debian 12's): pages just find no RTCPeerConnection.
    webkit_settings_set_enable_webrtc(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
#ifdef KELO_AUTOMATION
    if (controlled_by_automation) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
#else
    (void)controlled_by_automation;
#endif
}

}  // namespace kelo::platform
