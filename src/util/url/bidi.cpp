/*
 * Checks a domain, given as code points, against the bidirectional label rules numbered in the
 * comments. satisfies_bidi_rule first decides whether the domain holds any R, AL or AN character.
 * Only then does it pass each non-empty dot-separated label to label_satisfies_rules. There, a
 * label's first character fixes its direction, every character's class must suit that direction,
 * and the last character that is not a mark must close it.
 */
#include <algorithm>

#include "util/url/bidi.h"

namespace kelo::url_internal {
namespace {

// Needs a non-empty label, since it reads front(); a label starting with a digit (EN) fails at
// once, its class being neither L, R nor AL.
bool label_satisfies_rules(std::u32string_view label) {
    const BidiClass first = bidi_class(label.front());
    const bool rtl = first == BidiClass::R || first == BidiClass::AL;
    if (!rtl && first != BidiClass::L) return false;  // rule 1

    bool has_en = false, has_an = false;
    for (char32_t c : label) {
        switch (bidi_class(c)) {
            case BidiClass::L:
                if (rtl) return false;  // rule 2
                break;
            case BidiClass::R:
            case BidiClass::AL:
                if (!rtl) return false;  // rule 5
                break;
            case BidiClass::AN:
                if (!rtl) return false;  // rule 5
                has_an = true;
                break;
            case BidiClass::EN: has_en = true; break;
            case BidiClass::ES:
            case BidiClass::CS:
            case BidiClass::ET:
            case BidiClass::ON:
            case BidiClass::BN:
            case BidiClass::NSM: break;
            case BidiClass::Other: return false;  // rules 2 and 5
        }
    }
    // In a left-to-right label an AN has already failed above, so this mixing of European and
    // Arabic digits can only trip in a right-to-left one.
    if (has_en && has_an) return false;  // rule 4

    // Rules 3 and 6: what ends the label, ignoring trailing marks.
    const auto last =
        std::find_if(label.rbegin(), label.rend(), [](char32_t c) { return bidi_class(c) != BidiClass::NSM; });
    const BidiClass end = bidi_class(*last);  // the first character is no mark, so one exists
    // A right-to-left label may end in R, AL, EN or AN once trailing marks are passed over, so a
    // Hebrew label ending in a European digit passes.
    if (rtl) return end == BidiClass::R || end == BidiClass::AL || end == BidiClass::EN || end == BidiClass::AN;
    return end == BidiClass::L || end == BidiClass::EN;
}

}  // namespace

bool satisfies_bidi_rule(std::u32string_view domain) {
    const bool bidi_domain = std::any_of(domain.begin(), domain.end(), [](char32_t c) {
        const BidiClass k = bidi_class(c);
        return k == BidiClass::R || k == BidiClass::AL || k == BidiClass::AN;
    });
    // A domain without any R, AL or AN character passes whole, even with labels that would fail
    // the per-label rules, such as one starting with a digit.
    if (!bidi_domain) return true;
    while (!domain.empty()) {
        const auto dot = domain.find(U'.');
        const std::u32string_view label = domain.substr(0, dot);
        // Empty labels, as from "a..b" or a trailing dot, are skipped because
        // label_satisfies_rules reads the first character.
        if (!label.empty() && !label_satisfies_rules(label)) return false;
        if (dot == std::u32string_view::npos) break;
        domain.remove_prefix(dot + 1);
    }
    return true;
}

}  // namespace kelo::url_internal
