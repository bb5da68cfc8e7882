#pragma once

#include <string>

namespace kelo::platform {

// 128 random bits as 32 lower-case hex digits: a name no page can guess.
std::string random_token();

}  // namespace kelo::platform
