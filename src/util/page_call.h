#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kelo {

// The one way native code calls into a page: `function(...)` with every argument written
// as a JSON string, so no text a caller passes can change what the script does.
// `function` is code of ours: "keloToast", "window.keloFind?.open", "window.__keloNotificationClick?.".
std::string page_call(std::string_view function, std::initializer_list<std::string_view> arguments = {});

}  // namespace kelo
