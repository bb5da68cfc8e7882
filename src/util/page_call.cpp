/*
 * Builds a call as text, each argument quoted by append_json_string and separated by ", ", so that
 * with no arguments "keloToast" becomes "keloToast()".
 */
#include "util/page_call.h"

#include "util/json/json_writer.h"

namespace kelo {

std::string page_call(std::string_view function, std::initializer_list<std::string_view> arguments) {
    std::string script(function);
    script += '(';
    bool first = true;
    for (const std::string_view argument : arguments) {
        if (!first) script += ", ";
        first = false;
        append_json_string(script, argument);
    }
    script += ')';
    return script;
}

}  // namespace kelo
