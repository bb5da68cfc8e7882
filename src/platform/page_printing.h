#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kelo::platform {

// Prints the page through the desktop's print dialog. What the user chose (printer, paper, copies)
// is offered again at the next print of the session, as browsers do; printed to a file, the page
// goes to the documents folder under its title, not into whatever folder the app was started from.
void print_page(WebKitWebView* view, GtkWindow* parent);

}  // namespace kelo::platform
