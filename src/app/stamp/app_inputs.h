#pragma once

#include <functional>
#include <map>
#include <string_view>

#include "util/error.h"

namespace kelo {

// What configures the app: the documents stamped into its program, else those compiled in.
struct AppInputs {
    std::string_view config;
    std::string_view manifest;
    std::string_view injected_script;
    std::string_view injected_style;
    std::string_view icon;  // a PNG; empty for none
    // A stamped app serves its front-end files from here, by path under the folder ("index.html").
    bool stamped = false;
    std::map<std::string_view, std::string_view, std::less<>> front_end;
};

// The inputs held by the stamp at the start of `section`: nothing set for a blank stamp.
Result<AppInputs> stamped_inputs(std::string_view section);

// This program's inputs, read once; a damaged stamp is an error, never a fallback.
const Result<AppInputs>& app_inputs();

}  // namespace kelo
