/*
 * Carries out reload, back and forward through the shell directly, logging any failure. A shell
 * call signals an error by returning a truthy value that carries a message.
 */
#include "app/invoke/webview_navigation.h"

#include "util/log.h"

namespace kelo {

void navigate_webview(Shell& shell, const std::string& label, WebviewNavigation action) {
    if (action == WebviewNavigation::reload) {
        if (auto error = shell.reload(label)) log_line("Failed to reload webview: " + error->message);
        return;
    }
    const bool back = action == WebviewNavigation::back;
    // A falsy result means the step was taken; otherwise the page's history call is run as script.
    if (!shell.step_history(label, back ? -1 : 1)) return;
    if (auto error = shell.evaluate_script(label, back ? "window.history.back()" : "window.history.forward()"))
        log_line("Failed to step webview history: " + error->message);
}

}  // namespace kelo
