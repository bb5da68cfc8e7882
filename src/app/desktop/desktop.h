#pragma once

#include "app/desktop/desktop_services.h"
#include "app/desktop/main_loop.h"
#include "app/desktop/status_area.h"
#include "app/desktop/web_views.h"
#include "app/desktop/windows.h"

namespace kelo {

// The desktop as the core sees it, one port per role. Parts that need several take this;
// the others take only the port they use.
struct Desktop {
    Windows& windows;
    WebViews& web_views;
    DesktopServices& services;
    StatusArea& status_area;
    MainLoop& loop;
};

}  // namespace kelo
