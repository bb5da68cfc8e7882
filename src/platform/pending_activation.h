#pragma once

#include <optional>
#include <string>

namespace kelo::platform {

// The activation token a desktop hands over with a user's action (a tray click, a notification click): on
// Wayland the compositor raises the window that action presents only when the window is presented with it.
// A token serves one action: the next action starts without it, and one left unused expires soon.

// A token as desktops give them: valid UTF-8, short, not empty.
bool is_activation_token(const char* token);
// Keeps `token` for the action about to be handled, in place of any kept before; an invalid one is refused.
void offer_activation_token(const std::string& token);
// An action starts: a token that already served an earlier action is dropped.
void begin_user_action();
// An action starts that brought its own token, or none: nothing kept before is for it.
void begin_user_action(const std::optional<std::string>& token);
// The token for the window being presented now, once.
std::optional<std::string> take_activation_token();

}  // namespace kelo::platform
