#pragma once

#include <string_view>

#include "util/error.h"

namespace kelo {

// A page's notification id: 1 to 64 ASCII letters, digits, '-' or '_'. The rules keep it
// safe to quote in a script and free of the '|' that joins it to a window label.
Status validate_notification_id(std::string_view id);

}  // namespace kelo
