/*
 * Builds the token from four 32-bit std::random_device draws, each written as eight zero-padded
 * hex digits.
 */
#include "platform/random_token.h"

#include <cstdio>
#include <random>

namespace kelo::platform {

std::string random_token() {
    std::random_device source;
    char text[33];
    for (int i = 0; i < 4; ++i) std::snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(source()));
    return std::string(text, 32);
}

}  // namespace kelo::platform
