#pragma once

#include <gtk/gtk.h>

#include "app/consent/permission_answers.h"

namespace kelo::platform {

// The list of answers the user gave sites, one row each with Forget, and Forget All. `answers` outlives it.
void show_site_permissions_dialog(GtkWindow* parent, PermissionAnswers& answers);

}  // namespace kelo::platform
