/*
 * Converts between a Punycode ASCII label and code points with base 36, tmin 1, tmax 26, skew 38
 * and damp 700. Both directions work through variable-length integers whose digit thresholds come
 * from threshold(), and adapt() recomputes the bias after each code point. Every addition and
 * multiplication on the 32-bit state is checked before it happens, and the function returns false
 * instead of letting it wrap.
 */
#include "util/url/punycode.h"

#include <cstdint>
#include <limits>

namespace kelo::url_internal {
namespace {

constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kInitialBias = 72, kInitialN = 128;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// Scales delta down by 700 for the first point and by 2 otherwise, then adds delta/points. It then
// counts the divisions by 35 needed to bring delta under 455. Example with delta 1000 on the first
// point: 1000/700 = 1, plus 1/1 gives 2, the loop does not run, and the result is 36*2/40 = 1.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Clamps k - bias into [1, 26]; with bias 72, k = 36 and k = 72 both give 1, and k = 108 gives 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) return kTMin;
    if (k >= bias + kTMax) return kTMax;
    return k - bias;
}

// Letters of either case map to 0..25 and digits to 26..35; any other character gives -1.
int digit_value(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return c - '0' + 26;
    return -1;
}

// Emits lowercase letters only; 26 becomes '0'.
char digit_char(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); }

}  // namespace

bool punycode_decode(std::string_view input, std::u32string& out) {
    out.clear();
    // Everything before the last hyphen is copied as basic code points; with no hyphen, the whole
    // input is read as digits.
    const auto last_hyphen = input.rfind('-');
    std::size_t in = 0;
    if (last_hyphen != std::string_view::npos) {
        for (std::size_t i = 0; i < last_hyphen; ++i) {
            const auto c = static_cast<unsigned char>(input[i]);
            if (c >= 0x80) return false;
            out.push_back(c);
        }
        in = last_hyphen + 1;
    }
    std::uint32_t n = kInitialN, bias = kInitialBias, i = 0;
    while (in < input.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        // Reads one variable-length delta: each digit d adds d*w, and a digit below its threshold
        // ends the number.
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= input.size()) return false;
            const int digit = digit_value(input[in++]);
            if (digit < 0) return false;
            const auto d = static_cast<std::uint32_t>(digit);
            // Compares d against the room left in i divided by w, so i + d*w cannot wrap.
            if (d > (kMax - i) / w) return false;
            i += d * w;
            const std::uint32_t t = threshold(k, bias);
            if (d < t) break;
            if (w > kMax / (kBase - t)) return false;
            w *= kBase - t;
        }
        // The new code point goes into a string one longer than out, so the quotient advances n
        // and the remainder is the insert position.
        const auto length = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > kMax - n) return false;
        n += i / length;
        i %= length;
        // Values above 0x10FFFF, or in the surrogate range D800..DFFF, are not code points and
        // fail the decode.
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return false;
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        // The next delta counts from the position after the point just inserted.
        ++i;
    }
    return true;
}

bool punycode_encode(std::u32string_view input, std::string& out) {
    out.clear();
    // Basic code points come out first and in order, followed by a hyphen only when there were
    // any.
    for (char32_t c : input)
        if (c < 0x80) out.push_back(static_cast<char>(c));
    const auto basic = static_cast<std::uint32_t>(out.size());
    std::uint32_t handled = basic;
    if (basic > 0) out.push_back('-');
    std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
    while (handled < input.size()) {
        std::uint32_t m = kMax;
        for (char32_t c : input)
            if (c >= n && c < m) m = c;
        // Every handled position is passed once for each skipped value, so delta grows by (m - n)
        // * (handled + 1).
        if (m - n > (kMax - delta) / (handled + 1)) return false;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : input) {
            // Each smaller code point passes one more insertion position; ++delta wrapping to 0
            // means overflow.
            if (c < n && ++delta == 0) return false;
            if (c != n) continue;
            std::uint32_t q = delta;
            // Writes q as variable-length digits, the mirror of the decoder's loop.
            for (std::uint32_t k = kBase;; k += kBase) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t) break;
                out.push_back(digit_char(t + (q - t) % (kBase - t)));
                q = (q - t) / (kBase - t);
            }
            out.push_back(digit_char(q));
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return true;
}

}  // namespace kelo::url_internal
