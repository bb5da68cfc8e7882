#pragma once

#include <chrono>
#include <functional>

namespace kelo {

// The main thread's loop. `post` and `run_after` may be called from any thread.
class MainLoop {
public:
    virtual ~MainLoop() = default;

    // Runs work on the main thread, later; never waits for it.
    virtual void post(std::function<void()> work) = 0;
    virtual void run_after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    // Ends the app in order (exit handlers run) with this status.
    virtual void exit(int status) = 0;
    // Ends the app in order, then starts it again as it was started.
    virtual void restart() = 0;
};

}  // namespace kelo
