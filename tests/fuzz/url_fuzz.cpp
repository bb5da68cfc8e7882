// Parses the input alone, and the part before the first NUL against the part
// after it as a base. The URL Standard guarantees that serializing a parsed URL
// and parsing that again yields the same serialization.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/url/url.h"

namespace {

void check_stable(const kelo::Url& url) {
    const std::string href = url.href();
    const auto again = kelo::Url::try_parse(href);
    if (!again) {
        std::fprintf(stderr, "href <%s> does not parse\n", href.c_str());
        std::abort();
    }
    if (again->href() != href) {
        std::fprintf(stderr, "href <%s> reparses as <%s>\n", href.c_str(), again->href().c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto url = kelo::Url::try_parse(text)) check_stable(*url);

    const auto nul = text.find('\0');
    if (nul == std::string_view::npos) return 0;
    const auto base = kelo::Url::try_parse(text.substr(nul + 1));
    if (!base) return 0;
    if (const auto url = kelo::Url::try_parse(text.substr(0, nul), &*base)) check_stable(*url);
    return 0;
}
