#pragma once

#include <string>
#include <string_view>

#include "app/app_state.h"

namespace kelo {

// The main window's label; every further window and popup is "kelo-" and a number.
inline constexpr const char* kMainLabel = "kelo";
inline constexpr std::string_view kFurtherWindowPrefix = "kelo-";

// "kelo-1", "kelo-2", ...: never reused within a run.
std::string next_window_label(AppState& state);

bool is_further_window(std::string_view label);

}  // namespace kelo
