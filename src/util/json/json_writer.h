#pragma once

#include <string>
#include <string_view>

namespace kelo {

// Appends text as a JSON string literal; non-ASCII stays as UTF-8.
void append_json_string(std::string& out, std::string_view text);
// Appends a finite double in its shortest round-trip form, always with a fraction
// or exponent, so that 1440 reads back as a floating-point 1440.0.
void append_json_double(std::string& out, double value);

std::string json_string(std::string_view text);

}  // namespace kelo
