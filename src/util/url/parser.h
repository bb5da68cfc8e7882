#pragma once

#include <string_view>

#include "util/url/url.h"

namespace kelo {

// The basic URL parser's state machine, without a state override.
class UrlParser {
public:
    // Fills `url` from `input` against `base`; returns a reason on failure.
    static const char* run(std::string_view input, const Url* base, Url& url);
};

}  // namespace kelo
