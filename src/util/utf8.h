#pragma once

#include <string>
#include <string_view>

namespace kelo {

// Input to the parser may hold any bytes; ill-formed UTF-8 is read as U+FFFD,
// one per maximal ill-formed subpart, as a browser decodes it.
bool is_valid_utf8(std::string_view bytes);
std::string repair_utf8(std::string_view bytes);

// Conversions between valid UTF-8 and code points.
std::u32string decode_utf8(std::string_view valid);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view code_points);

}  // namespace kelo
