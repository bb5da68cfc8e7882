#include "platform/pending_activation.h"

#include <glib.h>

#include <cstring>

#include "util/log.h"

namespace kelo::platform {

namespace {

// Tokens are short; anything longer is not one.
constexpr std::size_t kLongestToken = 4096;
// Long enough for a window the action opens to load; a compositor gives out a new token for each click.
constexpr guint kTokenLifeSeconds = 10;

struct Held {
    std::string token;
    bool claimed = false;  // an action has started with it
    guint expiry = 0;
};

std::optional<Held>& held() {
    static std::optional<Held> token;
    return token;
}

void drop() {
    if (held() && held()->expiry) g_source_remove(held()->expiry);
    held().reset();
}

}  // namespace

bool is_activation_token(const char* token) {
    return token && *token && std::strlen(token) < kLongestToken && g_utf8_validate(token, -1, nullptr);
}

void offer_activation_token(const std::string& token) {
    drop();
    if (!is_activation_token(token.c_str())) {
        log_line("Ignored an activation token that is none");
        return;
    }
    held() = Held{.token = token};
    held()->expiry = g_timeout_add_seconds(kTokenLifeSeconds, [](gpointer) {
        held()->expiry = 0;
        drop();
        return G_SOURCE_REMOVE;
    }, nullptr);
}

void begin_user_action() {
    if (!held()) return;
    if (held()->claimed) drop();
    else held()->claimed = true;
}

void begin_user_action(const std::optional<std::string>& token) {
    drop();
    if (!token) return;
    offer_activation_token(*token);
    begin_user_action();
}

std::optional<std::string> take_activation_token() {
    if (!held()) return std::nullopt;
    std::string token = std::move(held()->token);
    drop();
    return token;
}

}  // namespace kelo::platform
