#pragma once

#include <optional>
#include <string>
#include <variant>

namespace kelo {

// A failure as the text a user reads.
struct Error {
    std::string message;
};

// A value, or why there is none.
template <class T>
using Result = std::variant<T, Error>;

// Nothing, or why it failed.
using Status = std::optional<Error>;

}  // namespace kelo
