/*
 * Turns an ordered list of locale names into language names, each kept once at the place it first
 * appears.
 */
#include "util/spelling_languages.h"

#include <algorithm>
#include <string_view>

namespace kelo {

std::vector<std::string> spelling_languages(const std::vector<std::string>& locales) {
    std::vector<std::string> languages;
    for (const std::string& locale : locales) {
        std::string_view name = locale;
        // Cutting at the first '.' or '@' turns "de_DE.UTF-8@euro" into "de_DE", so a later
        // "de_DE" entry is then dropped as a duplicate.
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX") continue;
        if (std::find(languages.begin(), languages.end(), name) == languages.end()) languages.emplace_back(name);
    }
    return languages;
}

}  // namespace kelo
