/*
 * Turns the host part of a URL into a Host. Bracketed input goes through the IPv6 parser. Hosts of
 * non-special schemes are only checked and percent-encoded. Any other input is percent-decoded and
 * converted by domain_to_ascii, then either parsed as IPv4, when its last label is a number, or
 * kept as an ASCII domain. Each parser returns nullptr on success or a fixed error string, and the
 * serializers write the canonical text stored in Host::text.
 */
#include "util/url/host.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/url/idna.h"
#include "util/url/percent_encoding.h"
#include "util/utf8.h"

namespace kelo::url_internal {
namespace {

constexpr const char* kInvalidIpv4 = "invalid IPv4 address";
constexpr const char* kInvalidIpv6 = "invalid IPv6 address";

bool is_forbidden_host_byte(unsigned char c) {
    // The explicit length of 17 is needed because the set begins with a NUL byte, which the
    // pointer-only constructor would take as the end of the string.
    static constexpr std::string_view kForbidden("\0\t\n\r #/:<>?@[\\]^|", 17);
    return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_forbidden_domain_byte(unsigned char c) {
    // Domains forbid more than opaque hosts: every C0 control, DEL and '%' as well.
    return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Values above this are out of range for every position, so parsing saturates here.
constexpr std::uint64_t kIpv4Saturation = std::uint64_t(1) << 33;

// The IPv4 number parser; nullopt on failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
    // An empty part, as in "1..2", fails here; "0x" alone leaves nothing after its prefix and so
    // parses as 0.
    if (s.empty()) return std::nullopt;
    unsigned radix = 10;
    // A "0x" or "0X" prefix selects hex, and a leading zero on two or more characters selects
    // octal, so "0x7f" is 127, "010" is 8 and a lone "0" is decimal zero.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        radix = 16;
        s.remove_prefix(2);
    } else if (s.size() >= 2 && s[0] == '0') {
        radix = 8;
        s.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        unsigned digit;
        if (radix == 16 && is_hex_digit(c)) {
            digit = static_cast<unsigned>(hex_value(c));
        } else if (is_digit(c) && (radix == 10 || c < '8')) {
            digit = c - '0';
        } else {
            return std::nullopt;
        }
        value = value * radix + digit;
        // Clamping stops long digit strings from overflowing 64 bits while keeping the value above
        // every limit that parse_ipv4 checks.
        if (value > kIpv4Saturation) value = kIpv4Saturation;
    }
    return value;
}

// The last label, ignoring one trailing empty label.
std::string_view last_label(std::string_view domain) {
    // Only one trailing dot is dropped: for "a.b.." the last label is empty, so the domain does
    // not end in a number.
    if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
    const auto dot = domain.rfind('.');
    return dot == std::string_view::npos ? domain : domain.substr(dot + 1);
}

bool ends_in_a_number(std::string_view domain) {
    const std::string_view last = last_label(domain);
    if (last.empty()) return false;
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_digit(static_cast<unsigned char>(c));
    // A label of plain decimal digits counts even when it cannot be parsed, such as "09", so that
    // host goes to parse_ipv4 and fails instead of becoming a domain.
    return all_digits || parse_ipv4_number(last).has_value();
}

const char* parse_ipv4(std::string_view input, std::uint32_t& address) {
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    if (!input.empty() && input.back() == '.') input.remove_suffix(1);
    while (true) {
        const auto dot = input.find('.');
        const std::string_view part = input.substr(0, dot);
        // This is checked before the next part is parsed, so four parts pass and a fifth fails.
        if (count == numbers.size()) return kInvalidIpv4;
        const auto n = parse_ipv4_number(part);
        if (!n) return kInvalidIpv4;
        numbers[count++] = *n;
        if (dot == std::string_view::npos) break;
        input.remove_prefix(dot + 1);
    }
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (numbers[i] > 255) return kInvalidIpv4;
    // With count parts, the last may fill 5 - count bytes: below 2^32 when it stands alone, below
    // 2^8 when there are four.
    if (numbers[count - 1] >= (std::uint64_t(1) << (8 * (5 - count)))) return kInvalidIpv4;
    std::uint64_t value = numbers[count - 1];
    // Leading parts fill the high bytes in order: "192.168.1" gives 192<<24 + 168<<16 + 1, which
    // is 192.168.0.1.
    for (std::size_t i = 0; i + 1 < count; ++i) value += numbers[i] << (8 * (3 - i));
    address = static_cast<std::uint32_t>(value);
    return nullptr;
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out += '.';
    }
    return out;
}

const char* parse_ipv6(std::string_view in, std::array<std::uint16_t, 8>& address) {
    // Pieces start at zero, and the compression step below relies on that to fill the gap left by
    // "::".
    address.fill(0);
    std::size_t piece = 0;
    // compress holds the piece index at which "::" appeared.
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    const auto at = [&in](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };

    // A leading colon must be doubled. Like an inner "::", it bumps piece and records it, so for
    // "::1" the 1 lands in piece 1 and is later moved to piece 7.
    if (at(p) == ':') {
        if (at(p + 1) != ':') return kInvalidIpv6;
        p += 2;
        compress = ++piece;
    }
    while (at(p) != -1) {
        if (piece == 8) return kInvalidIpv6;
        // A colon at the start of a piece is the second colon of "::", because the first was
        // consumed after the previous piece; a second "::" fails.
        if (at(p) == ':') {
            if (compress) return kInvalidIpv6;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        // At most four hex digits make a piece. A fifth leaves a hex digit at p, which then fails
        // the separator check below.
        while (length < 4 && at(p) != -1 && is_hex_digit(static_cast<unsigned char>(at(p)))) {
            value = value * 16 + static_cast<unsigned>(hex_value(static_cast<unsigned char>(at(p))));
            ++p;
            ++length;
        }
        // A dot means the digits just read begin an embedded IPv4 address, so p is rewound to
        // them. That address needs two pieces, so piece may be at most 6.
        if (at(p) == '.') {
            if (length == 0) return kInvalidIpv6;
            p -= static_cast<std::size_t>(length);
            if (piece > 6) return kInvalidIpv6;
            int numbers_seen = 0;
            while (at(p) != -1) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4)
                        ++p;
                    else
                        return kInvalidIpv6;
                }
                // Each decimal part must start with a digit, may not have a leading zero and may
                // not exceed 255.
                if (at(p) == -1 || !is_digit(static_cast<unsigned char>(at(p)))) return kInvalidIpv6;
                while (at(p) != -1 && is_digit(static_cast<unsigned char>(at(p)))) {
                    const int number = at(p) - '0';
                    if (ipv4_piece == -1)
                        ipv4_piece = number;
                    else if (ipv4_piece == 0)
                        return kInvalidIpv6;
                    else
                        ipv4_piece = ipv4_piece * 10 + number;
                    if (ipv4_piece > 255) return kInvalidIpv6;
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            // The embedded address ends the input, so all four of its parts must be there.
            if (numbers_seen != 4) return kInvalidIpv6;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A trailing single colon, as in "1:", fails.
            if (at(p) == -1) return kInvalidIpv6;
        } else if (at(p) != -1) {
            return kInvalidIpv6;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    // Pieces written after "::" are moved to the end. For "1::2", piece is 2 and compress is 1, so
    // address[1] swaps with address[7], giving 1:0:0:0:0:0:0:2.
    if (compress) {
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return kInvalidIpv6;
    }
    return nullptr;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    // The first longest run of two or more zero pieces is written as "::".
    std::size_t best_start = 8, best_len = 1;
    // best_start 8 means no run has been found yet. best_len starts at 1 and the comparison is
    // strict, so a lone zero is never compressed and a later run of equal length loses.
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_len) {
            best_start = i;
            best_len = j - i;
        }
        i = j;
    }
    static constexpr char kHexLower[] = "0123456789abcdef";
    std::string out = "[";
    for (std::size_t i = 0; i < 8; ++i) {
        // The previous piece already wrote its colon, so one more makes "::", except at the start.
        // Skipping to the end of the run turns [1,0,0,0,0,0,0,1] into "[1::1]".
        if (i == best_start) {
            out += i == 0 ? "::" : ":";
            i += best_len - 1;
            continue;
        }
        const std::uint16_t v = address[i];
        bool started = false;
        // Leading zero nibbles are dropped but the last one is always written, so a zero piece
        // prints as "0".
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned nibble = (v >> shift) & 0xF;
            if (nibble != 0 || started || shift == 0) {
                out += kHexLower[nibble];
                started = true;
            }
        }
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

const char* parse_opaque_host(std::string_view input, Host& out) {
    // Unlike domains, opaque hosts keep '%' and are never decoded.
    for (char c : input)
        if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return "invalid host character";
    out.text.clear();
    append_encoded(out.text, input, EncodeSet::C0Control);
    // Empty input gives an Empty host rather than an error.
    out.kind = out.text.empty() ? HostKind::Empty : HostKind::Opaque;
    return nullptr;
}

}  // namespace

const char* parse_host(std::string_view input, bool is_opaque, Host& out) {
    // Bracketed input is IPv6 for any scheme. The brackets are stripped here and written back by
    // serialize_ipv6.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return kInvalidIpv6;
        std::array<std::uint16_t, 8> address;
        if (const char* error = parse_ipv6(input.substr(1, input.size() - 2), address)) return error;
        out.kind = HostKind::IPv6;
        out.text = serialize_ipv6(address);
        return nullptr;
    }
    if (is_opaque) return parse_opaque_host(input, out);
    if (input.empty()) return "empty host";

    std::string domain = percent_decode(input);
    // Percent-decoding can produce invalid UTF-8, which domain_to_ascii does not accept, so it is
    // repaired first.
    if (!is_valid_utf8(domain)) domain = repair_utf8(domain);
    std::string ascii;
    if (!domain_to_ascii(domain, ascii)) return "invalid international domain name";
    if (ascii.empty()) return "invalid international domain name";
    // The check runs on the ASCII result, so a byte such as '/' decoded from "%2F" is rejected
    // here.
    for (char c : ascii)
        if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return "invalid domain character";
    // A numeric last label commits the host to IPv4: if parse_ipv4 fails, the host is not kept as
    // a domain.
    if (ends_in_a_number(ascii)) {
        std::uint32_t address;
        if (const char* error = parse_ipv4(ascii, address)) return error;
        out.kind = HostKind::IPv4;
        out.text = serialize_ipv4(address);
        return nullptr;
    }
    out.kind = HostKind::Domain;
    out.text = std::move(ascii);
    return nullptr;
}

}  // namespace kelo::url_internal
