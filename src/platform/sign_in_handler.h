#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "app/desktop/window_plan.h"

namespace kelo::platform {

// Answers the web view's authentication challenges and certificate failures: with
// `sign_in`, the configured host gets the sign-in dialog or its certificate accepted as
// configured; everything else is answered as if nobody were asked.
void handle_challenges(GtkWindow* window, WebKitWebView* view, const std::optional<SignIn>& sign_in);

}  // namespace kelo::platform
