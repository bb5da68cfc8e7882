/*
 * Builds at compile time a 256-entry table in which each byte holds one bit per percent-encode
 * set, and uses it both to escape bytes as %XX and to decode %XX back to bytes. in_encode_set
 * reads the table, and append_encoded writes either the byte itself or its uppercase escape.
 * percent_decode reverses escapes and copies a '%' that lacks two hex digits unchanged.
 */
#include "util/url/percent_encoding.h"

#include <array>
#include <cstdint>

namespace kelo::url_internal {
namespace {

// The enum value is the bit index, so the six sets take bits 0 to 5 of each table byte; e.g. Query
// (2) gives 0x04.
constexpr std::uint8_t bit(EncodeSet set) { return std::uint8_t(1u << static_cast<unsigned>(set)); }

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> t{};
    const auto add = [&t](std::string_view chars, std::uint8_t bits) {
        for (char c : chars) t[static_cast<unsigned char>(c)] |= bits;
    };
    const std::uint8_t all = bit(EncodeSet::C0Control) | bit(EncodeSet::Fragment) | bit(EncodeSet::Query) |
                             bit(EncodeSet::SpecialQuery) | bit(EncodeSet::Path) | bit(EncodeSet::Userinfo);
    // Bytes below 0x20, and every byte from 0x7F up, belong to all six sets.
    for (unsigned b = 0; b < 256; ++b)
        if (b < 0x20 || b > 0x7E) t[b] = all;
    const std::uint8_t query_family =
        bit(EncodeSet::Query) | bit(EncodeSet::SpecialQuery) | bit(EncodeSet::Path) | bit(EncodeSet::Userinfo);
    // Bits are ORed in, so a character named by several add calls keeps every set given; e.g. '?'
    // ends with Path and Userinfo, and '#' with Query, SpecialQuery, Path and Userinfo.
    add(" \"<>", bit(EncodeSet::Fragment) | query_family);
    add("`", bit(EncodeSet::Fragment) | bit(EncodeSet::Path) | bit(EncodeSet::Userinfo));
    add("#", query_family);
    add("'", bit(EncodeSet::SpecialQuery));
    add("?^{}", bit(EncodeSet::Path) | bit(EncodeSet::Userinfo));
    add("/:;=@[\\]|", bit(EncodeSet::Userinfo));
    return t;
}

constexpr std::array<std::uint8_t, 256> kSets = make_table();
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) { return (kSets[byte] & bit(set)) != 0; }

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
    if (in_encode_set(byte, set)) {
        // byte >> 4 and byte & 0xF pick the two digits, always uppercase; e.g. 0xE9 becomes "%E9".
        const char escaped[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        out.append(escaped, 3);
    } else {
        out.push_back(static_cast<char>(byte));
    }
}

void append_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
    for (char c : bytes) append_encoded(out, static_cast<unsigned char>(c), set);
}

// (c | 0x20) folds 'A'..'F' onto 'a'..'f', so one range check covers both cases.
bool is_hex_digit(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

int hex_value(unsigned char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto c = static_cast<unsigned char>(input[i]);
        // Two more bytes must follow the '%'; e.g. "%4" and "%G1" are copied unchanged, while
        // "%41" yields 'A' and skips the two digits.
        if (c == '%' && i + 2 < input.size() && is_hex_digit(static_cast<unsigned char>(input[i + 1])) &&
            is_hex_digit(static_cast<unsigned char>(input[i + 2]))) {
            out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(input[i + 1])) * 16 +
                                            hex_value(static_cast<unsigned char>(input[i + 2]))));
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace kelo::url_internal
