#include "app/window/injected_files.h"

#include "util/page_call.h"

namespace kelo {

std::optional<std::string> injected_files_script(std::string_view scripts, std::string_view styles) {
    if (scripts.empty() && styles.empty()) return std::nullopt;
    std::string script;
    // Styles first: a failing script must not take them down with it.
    if (!styles.empty()) script = page_call("window.__KELO_INJECT_STYLE__", {styles, "kelo-injected-style"}) + ";\n";
    script.append(scripts);
    return script;
}

}  // namespace kelo
