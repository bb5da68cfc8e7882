#pragma once

#include <string>
#include <string_view>

#include "util/url/url.h"

namespace kelo::url_internal {

struct Host {
    HostKind kind = HostKind::None;
    std::string text;  // serialized: IPv6 in brackets, domains in ASCII
};

// The host parser. On failure returns a reason and leaves `out` unspecified.
const char* parse_host(std::string_view input, bool is_opaque, Host& out);

}  // namespace kelo::url_internal
