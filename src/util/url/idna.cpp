#include "util/url/idna.h"

#include <idn2.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "util/url/bidi.h"
#include "util/url/idna_updates.h"
#include "util/url/punycode.h"
#include "util/utf8.h"

// libidn2 implements UTS #46 mapping followed by IDNA2008's checks, which are
// stricter than what the URL Standard asks for: IDNA2008 disallows symbols that
// UTS #46 keeps (U+2603 SNOWMAN), checks hyphen positions and DNS lengths, judges
// bidi rules label by label, and libidn2 knows only Unicode 14. A label libidn2
// rejects for such a reason is mapped again in its transitional mode, which
// skips the IDNA2008 checks, with the characters that mode would change swapped
// for stand-ins; the joiner rules are then asked of libidn2 separately, and the
// bidi rules are checked here for every domain.

namespace kelo::url_internal {
namespace {

constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;
constexpr char32_t kPlainIdeograph = 0x4E00;

// Bounds the quadratic cost of Punycode on non-ASCII domains; DNS itself allows
// 63 octets a label.
constexpr std::size_t kMaxLabelCodePoints = 1024;

bool is_ascii(std::u32string_view s) {
    return std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x80; });
}

void ascii_lower(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

bool is_label_separator(char32_t c) { return c == 0x2E || c == 0xFF0E || c == 0x3002 || c == 0xFF61; }

template <typename String>
bool starts_with_xn(const String& s) {
    return s.size() >= 4 && s[0] == 'x' && s[1] == 'n' && s[2] == '-' && s[3] == '-';
}

struct Standin {
    char32_t original;
    char32_t standin;  // rare Ethiopic syllables: valid, and nothing maps to them
};
constexpr std::array<Standin, 5> kStandins = {{
    {0x00DF, 0xAB01},  // sharp s, which transitional mode maps to "ss"
    {0x03C2, 0xAB02},  // final sigma, mapped to sigma
    {kZwnj, 0xAB03},   // zero width non-joiner, removed
    {kZwj, 0xAB04},    // zero width joiner, removed
    {0x002D, 0xAB05},  // hyphen-minus, whose positions libidn2 checks
}};
// Stands for each character set aside to be put back in order afterwards.
constexpr char32_t kSetAsideStandin = 0xAB06;

// ASCII punctuation in a non-ASCII label breaks libidn2 2.3.3's Punycode step.
bool is_ascii_punctuation(char32_t c) {
    return c < 0x80 && c != '-' && c != '_' && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') &&
           !(c >= 'A' && c <= 'Z');
}

// Characters libidn2 cannot take, that map to themselves and never combine.
bool is_set_aside(char32_t c) { return is_new_ideograph(c) || is_ascii_punctuation(c); }

bool is_standin(char32_t c) { return c >= 0xAB01 && c <= 0xAB06; }

char32_t to_standin(char32_t c) {
    if (c == 0xFE63 || c == 0xFF0D) c = 0x2D;  // small and fullwidth hyphen-minus map to it
    for (const Standin& s : kStandins)
        if (s.original == c) return s.standin;
    return c;
}

char32_t from_standin(char32_t c) {
    for (const Standin& s : kStandins)
        if (s.standin == c) return s.original;
    return c;
}

struct Idn2Result {
    int rc;
    std::string ascii;
};

Idn2Result call_idn2(std::u32string_view label, int flags) {
    char* result = nullptr;
    const int rc = idn2_to_ascii_8z(encode_utf8(label).c_str(), &result, flags);
    Idn2Result r{rc, rc == IDN2_OK && result ? std::string(result) : std::string()};
    idn2_free(result);
    ascii_lower(r.ascii);
    return r;
}

// Errors that UTS #46, as the URL Standard sets it, may not raise, or raises
// differently (bidi).
bool may_be_spurious(int rc) {
    switch (rc) {
        case IDN2_BIDI:
        case IDN2_DISALLOWED:
        case IDN2_2HYPHEN:
        case IDN2_HYPHEN_STARTEND:
        case IDN2_CONTEXTO:
        case IDN2_CONTEXTO_NO_RULE:
        case IDN2_UNASSIGNED:
        case IDN2_TOO_BIG_LABEL:
        case IDN2_TOO_BIG_DOMAIN:
        case IDN2_PUNYCODE_BIG_OUTPUT: return true;
        default: return false;
    }
}

bool is_length_error(int rc) {
    return rc == IDN2_TOO_BIG_LABEL || rc == IDN2_TOO_BIG_DOMAIN || rc == IDN2_PUNYCODE_BIG_OUTPUT;
}

// Where a label may be cut and its pieces processed apart: before a character
// that never combines with, nor joins, what precedes it.
bool is_safe_cut(char32_t c) {
    return (c < 0x80 && c != '-') || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           is_standin(c) || (c >= 0x20000 && c <= 0x3FFFF);
}

// A cut near the middle of `s`, or 0 when there is none.
std::size_t middle_cut(std::u32string_view s) {
    const std::size_t mid = s.size() / 2;
    for (std::size_t d = 0; d <= mid; ++d) {
        if (mid + d < s.size() && mid + d > 0 && is_safe_cut(s[mid + d])) return mid + d;
        if (d < mid && is_safe_cut(s[mid - d])) return mid - d;
    }
    return 0;
}

bool decode_mapped(std::string_view ascii, std::u32string& mapped) {
    while (true) {
        const auto dot = ascii.find('.');
        const std::string_view part = ascii.substr(0, dot);
        if (starts_with_xn(part)) {
            std::u32string decoded;
            if (!punycode_decode(part.substr(4), decoded)) return false;
            mapped += decoded;
        } else {
            mapped.append(part.begin(), part.end());
        }
        if (dot == std::string_view::npos) return true;
        mapped += U'.';
        ascii.remove_prefix(dot + 1);
    }
}

// Maps and checks `s` with libidn2's transitional mode, in pieces when it is too
// long for libidn2, appending the mapped code points.
bool map_in_pieces(std::u32string_view s, std::u32string& mapped) {
    const Idn2Result r = call_idn2(s, IDN2_TRANSITIONAL);
    if (r.rc == IDN2_OK) return decode_mapped(r.ascii, mapped);
    const std::size_t cut = is_length_error(r.rc) ? middle_cut(s) : 0;
    return cut != 0 && map_in_pieces(s.substr(0, cut), mapped) && map_in_pieces(s.substr(cut), mapped);
}

bool breaks_joiner_rule(std::u32string_view s) {
    const int rc = call_idn2(s, IDN2_NONTRANSITIONAL).rc;
    if (rc == IDN2_CONTEXTJ) return true;
    const std::size_t cut = is_length_error(rc) ? middle_cut(s) : 0;
    return cut != 0 && (breaks_joiner_rule(s.substr(0, cut)) || breaks_joiner_rule(s.substr(cut)));
}

// The joiner rules on a mapped label, asked of libidn2 with the characters that
// IDNA2008 rejects for other reasons replaced by an ideograph, which, like them,
// is neither a virama nor a joining character, and combines with nothing.
bool joiners_allowed(std::u32string_view mapped) {
    if (std::none_of(mapped.begin(), mapped.end(), [](char32_t c) { return c == kZwnj || c == kZwj; })) return true;
    std::u32string probe(mapped);
    for (char32_t& c : probe) {
        if (c == '-' || is_set_aside(c)) {
            c = kPlainIdeograph;
        } else if (c >= 0x80 && c != kZwnj && c != kZwj) {
            const char32_t pair[] = {kPlainIdeograph, c};
            if (call_idn2(std::u32string_view(pair, 2), IDN2_NONTRANSITIONAL).rc == IDN2_DISALLOWED)
                c = kPlainIdeograph;
        }
    }
    return !breaks_joiner_rule(probe);
}

bool label_to_ascii(std::u32string_view label, std::string& out);

// Completes NFC where a set-aside "<", "=" or ">" met U+0338 COMBINING LONG
// SOLIDUS OVERLAY: libidn2 has put the marks after the stand-in in canonical
// order, so the overlay composes when it comes first.
void compose_overlaid_signs(std::u32string& s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i + 1] != 0x0338) continue;
        const char32_t composed = s[i] == '<' ? 0x226E : s[i] == '=' ? 0x2260 : s[i] == '>' ? 0x226F : 0;
        if (composed == 0) continue;
        s[i] = composed;
        s.erase(i + 1, 1);
    }
}

// An ASCII label starting "xn--" is valid when it decodes to a label that is
// not itself "xn--"-prefixed and that converts back to it unchanged.
bool check_a_label(std::string_view a_label) {
    if (a_label.size() > 4 * kMaxLabelCodePoints) return false;
    std::u32string decoded;
    if (!punycode_decode(a_label.substr(4), decoded) || starts_with_xn(decoded)) return false;
    std::string again;
    return label_to_ascii(decoded, again) && again == a_label;
}

bool append_mapped_label(std::u32string_view mapped, std::string& out) {
    if (!joiners_allowed(mapped)) return false;
    if (is_ascii(mapped)) {
        const std::string ascii = encode_utf8(mapped);
        if (starts_with_xn(ascii) && !check_a_label(ascii)) return false;
        out += ascii;
        return true;
    }
    std::string encoded;
    if (!punycode_encode(mapped, encoded)) return false;
    out += "xn--";
    out += encoded;
    return true;
}

bool label_through_standins(std::u32string_view label, std::string& out) {
    std::u32string swapped;
    std::u32string set_aside;
    swapped.reserve(label.size());
    for (char32_t c : label) {
        if (is_standin(c)) return false;  // would be read back as what it stands for
        if (is_set_aside(c)) {
            set_aside.push_back(c);
            c = kSetAsideStandin;
        }
        swapped.push_back(to_standin(c));
    }
    std::u32string mapped;
    if (!map_in_pieces(swapped, mapped)) return false;
    std::size_t next = 0;
    for (char32_t& c : mapped) {
        if (c != kSetAsideStandin) {
            c = from_standin(c);
        } else {
            if (next == set_aside.size()) return false;
            c = set_aside[next++];
        }
    }
    compose_overlaid_signs(mapped);

    std::u32string_view rest = mapped;
    while (true) {
        const auto dot = rest.find(U'.');
        if (!append_mapped_label(rest.substr(0, dot), out)) return false;
        if (dot == std::u32string_view::npos) return true;
        out += '.';
        rest.remove_prefix(dot + 1);
    }
}

bool label_to_ascii(std::u32string_view label, std::string& out) {
    if (is_ascii(label)) {
        std::string ascii = encode_utf8(label);
        ascii_lower(ascii);
        if (starts_with_xn(ascii) && !check_a_label(ascii)) return false;
        out += ascii;
        return true;
    }
    if (label.size() > kMaxLabelCodePoints) return false;
    if (std::none_of(label.begin(), label.end(), is_set_aside)) {
        const Idn2Result direct = call_idn2(label, IDN2_NONTRANSITIONAL);
        if (direct.rc == IDN2_OK) {
            out += direct.ascii;
            return true;
        }
        if (!may_be_spurious(direct.rc)) return false;
    }
    return label_through_standins(label, out);
}

}  // namespace

bool domain_to_ascii(std::string_view domain, std::string& out) {
    out.clear();
    if (std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(domain);
        ascii_lower(out);
        return true;
    }
    if (domain.find('\0') != std::string_view::npos) return false;  // forbidden, and libidn2 takes C strings
    std::u32string code_points;
    code_points.reserve(domain.size());
    for (char32_t c : decode_utf8(domain))
        if (!is_newly_ignored(c)) code_points.push_back(newer_mapping(c));

    std::u32string_view rest = code_points;
    while (true) {
        const auto end = std::find_if(rest.begin(), rest.end(), is_label_separator);
        const auto length = static_cast<std::size_t>(end - rest.begin());
        if (!label_to_ascii(rest.substr(0, length), out)) return false;
        if (end == rest.end()) break;
        out += '.';
        rest.remove_prefix(length + 1);
    }
    std::u32string mapped;
    return decode_mapped(out, mapped) && satisfies_bidi_rule(mapped);
}

}  // namespace kelo::url_internal
