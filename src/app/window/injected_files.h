#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo {

// The one script that puts the build's own injected files into each page: the styles through
// the style injector, then the scripts as they were written. Nothing when there are none.
std::optional<std::string> injected_files_script(std::string_view scripts, std::string_view styles);

}  // namespace kelo
