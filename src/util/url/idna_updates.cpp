#include "util/url/idna_updates.h"

namespace kelo::url_internal {

bool is_newly_ignored(char32_t c) {
    // Hangul fillers, Khmer inherent vowels, musical formatting characters.
    return c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x3164 || c == 0xFFA0 ||
           (c >= 0x1D173 && c <= 0x1D17A);
}

char32_t newer_mapping(char32_t c) {
    // Capital letters that were disallowed now map to their small forms.
    if (c >= 0x10A0 && c <= 0x10C5) return c - 0x10A0 + 0x2D00;  // Georgian
    switch (c) {
        case 0x04C0: return 0x04CF;
        case 0x1E9E: return 0x00DF;
        case 0x2132: return 0x214E;
        case 0x2183: return 0x2184;
        // Compatibility ideographs that were disallowed now map to their decompositions.
        case 0x2F868: return 0x36FC;
        case 0x2F874: return 0x5F53;
        case 0x2F91F: return 0x243AB;
        case 0x2F95F: return 0x7AEE;
        case 0x2F9BF: return 0x45D7;
        default: return c;
    }
}

bool is_new_ideograph(char32_t c) {
    // Extension C's last one, extensions I, H and J.
    return c == 0x2B739 || (c >= 0x2EBF0 && c <= 0x2EE5D) || (c >= 0x31350 && c <= 0x3347F);
}

}  // namespace kelo::url_internal
