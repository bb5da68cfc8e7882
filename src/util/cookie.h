#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelo {

// A cookie's SameSite attribute; one without it counts as None, as the web view treats it.
enum class SameSite { None, Lax, Strict };

// One cookie of the web view's store, as far as a request needs it.
struct Cookie {
    std::string name;
    std::string value;
    std::optional<std::string> domain;
    std::optional<std::string> path;
    std::optional<std::int64_t> expires;  // seconds since the epoch; absent for a session cookie
    bool secure = false;
    SameSite same_site = SameSite::None;
};

}  // namespace kelo
