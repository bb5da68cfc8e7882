#include "platform/user_scripts.h"

namespace kelo::platform {

WebKitUserContentManager* user_content_with(const std::vector<InitScript>& scripts) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    for (const InitScript& script : scripts) {
        const auto frames =
            script.all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
        WebKitUserScript* user_script =
            script.world.empty()
                ? webkit_user_script_new(script.source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                         nullptr, nullptr)
                : webkit_user_script_new_for_world(script.source.c_str(), frames,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, script.world.c_str(),
                                                   nullptr, nullptr);
        webkit_user_content_manager_add_script(content, user_script);
        webkit_user_script_unref(user_script);
    }
    return content;
}

}  // namespace kelo::platform
