#include <gtest/gtest.h>

#include "util/spelling_languages.h"

namespace kelo {
namespace {

TEST(SpellingLanguages, EachLanguageOnceMostSpecificFirst) {
    using V = std::vector<std::string>;
    const struct {
        V locales, languages;
    } cases[] = {
        // What the C library makes of LANG=de_DE.UTF-8@euro.
        {{"de_DE.UTF-8@euro", "de_DE@euro", "de_DE.UTF-8", "de_DE", "de.UTF-8@euro", "de@euro", "de.UTF-8", "de", "C"},
         {"de_DE", "de"}},
        // LANGUAGE=pt_BR:fr with LANG=en_US.UTF-8: every language of the list, in its order.
        {{"pt_BR", "pt", "fr", "C"}, {"pt_BR", "pt", "fr"}},
        {{"C.UTF-8", "C"}, {}},
        {{"POSIX", "", ".UTF-8", "@euro"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(spelling_languages(c.locales), c.languages);
}

}  // namespace
}  // namespace kelo
