#pragma once

#include <string>
#include <string_view>

namespace kelo::url_internal {

// The URL Standard's percent-encode sets that the parser uses.
enum class EncodeSet : unsigned char {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, percent-encoded when it is in `set`. Bytes at or above 0x80 are
// always in every set, so encoding UTF-8 byte by byte encodes whole code points.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);
void append_encoded(std::string& out, std::string_view bytes, EncodeSet set);

bool is_hex_digit(unsigned char c);
int hex_value(unsigned char c);  // requires is_hex_digit(c)

std::string percent_decode(std::string_view input);

}  // namespace kelo::url_internal
