#include "platform/user_scripts.h"

#include <string>

#include "app/window/own_page.h"

namespace kelo::platform {

WebKitUserContentManager* user_content_with(const std::vector<InitScript>& scripts) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The app's own pages get none: no bridge there, nothing a site could act through.
    const std::string own_pages = std::string(kOwnPageScheme) + "://*/*";
    const char* const blocked[] = {own_pages.c_str(), nullptr};
    for (const InitScript& script : scripts) {
        const auto frames =
            script.all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
        // The engine runs document-end scripts right after the DOMContentLoaded listeners.
        const auto time = script.once_parsed ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END
                                             : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
        WebKitUserScript* user_script =
            script.world.empty()
                ? webkit_user_script_new(script.source.c_str(), frames, time, nullptr, blocked)
                : webkit_user_script_new_for_world(script.source.c_str(), frames, time, script.world.c_str(), nullptr,
                                                   blocked);
        webkit_user_content_manager_add_script(content, user_script);
        webkit_user_script_unref(user_script);
    }
    return content;
}

}  // namespace kelo::platform
