/*
 * Puts the count into the bar's question, with singular wording for exactly one file, and hides
 * the bar instead at zero.
 */
#include "platform/held_downloads_bar.h"

#include <string>

namespace kelo::platform {

void HeldDownloadsBar::show(std::size_t count) {
    if (count == 0) return bar_.hide();
    bar_.ask(count == 1 ? "This page tried to download a file without a click."
                        : "This page tried to download " + std::to_string(count) + " files without a click.");
}

}  // namespace kelo::platform
