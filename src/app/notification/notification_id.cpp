/*
 * Checks a page's notification id: first its length (1 to 64), then each character against ASCII
 * letters, digits, '-' and '_'. The error of the first rule that fails is returned.
 */
#include "app/notification/notification_id.h"

#include <algorithm>

namespace kelo {

Status validate_notification_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return Error{"Notification id must be 1-64 characters"};
    const auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    };
    if (!std::all_of(id.begin(), id.end(), allowed)) return Error{"Notification id must be alphanumeric, '-' or '_'"};
    return {};
}

}  // namespace kelo
