#pragma once

#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/desktop/window_plan.h"
#include "app/desktop/windows.h"
#include "util/error.h"

namespace kelo {

struct WindowRequest {
    // Configured text (resolved against the app's own content) or an absolute address.
    std::string start;
    bool start_is_absolute = false;
    std::string label;
    bool visible = false;
    bool shown_when_loaded = false;     // hidden until the core's reveal on its page's load
    std::optional<std::string> opener;  // the window whose page asked for this popup
    std::optional<std::string> shares_process_with;
};

// The app's own pages, compiled in, are served under this scheme at this address.
inline constexpr const char* kLocalContentScheme = "kelo";
inline constexpr const char* kLocalContentBase = "kelo://localhost/";

// The whole decision of what a window is, without making it.
Result<WindowPlan> window_plan(const AppState& state, const WindowRequest& request, const std::optional<MonitorSize>& monitor);

WebDataSettings web_data_settings(const KeloConfig& config);

// Makes the window (the desktop restores its saved state), shown when asked.
Status build_window(Windows& windows, const AppState& state, const WindowRequest& request);

// A window of the first entry under `label`: the main one, or a further one.
Status open_configured_window(Windows& windows, const AppState& state, const std::string& label);

}  // namespace kelo
