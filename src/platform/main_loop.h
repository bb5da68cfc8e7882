#pragma once

#include <chrono>
#include <functional>

namespace kelo::platform {

// GLib main-loop work: safe to call from any thread; the work runs on the main one.
void post_to_main(std::function<void()> work);
void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> work);

}  // namespace kelo::platform
