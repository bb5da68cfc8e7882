#include "platform/spell_checking.h"

#include <string>
#include <vector>

#include "util/spelling_languages.h"

namespace kelo::platform {

namespace {

gboolean turn_on(gpointer data) {
    auto* context = WEBKIT_WEB_CONTEXT(data);
    std::vector<std::string> locales;
    for (const char* const* name = g_get_language_names(); *name; ++name) locales.emplace_back(*name);
    const std::vector<std::string> languages = spelling_languages(locales);
    std::vector<const char*> names;
    for (const std::string& language : languages) names.push_back(language.c_str());
    names.push_back(nullptr);
    // The engine passes over languages without a dictionary, and for an empty list takes the first
    // dictionary installed.
    webkit_web_context_set_spell_checking_languages(context, names.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    return G_SOURCE_REMOVE;
}

}  // namespace

void check_spelling_when_idle(WebKitWebContext* context) {
    g_idle_add_full(G_PRIORITY_LOW, turn_on, g_object_ref(context), g_object_unref);
}

}  // namespace kelo::platform
