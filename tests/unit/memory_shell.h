#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "lib/shell.h"

namespace kelo::test {

// The desktop in memory: windows are records, posted work waits in a queue, and
// time moves only when a test advances it.
class MemoryShell : public Shell {
public:
    struct Window {
        WindowSpec spec;
        bool visible = false;
        bool minimized = false;
        bool fullscreen = false;
        bool focused = false;
        std::string url;
        int shows = 0;
    };

    std::map<std::string, Window> windows;
    std::vector<std::string> order;
    std::optional<MonitorSize> monitor;
    std::vector<std::string> log;  // "show kelo", "hide kelo-1", ...

    Status create_window(const WindowSpec& spec) override {
        if (windows.count(spec.label)) return Error{"exists"};
        windows[spec.label] = Window{.spec = spec, .url = spec.start_url};
        order.push_back(spec.label);
        return std::nullopt;
    }
    bool has_window(const std::string& label) const override { return windows.count(label) > 0; }
    std::vector<std::string> window_labels() const override { return order; }
    void show(const std::string& label) override {
        if (auto* w = find(label)) w->visible = true, ++w->shows, log.push_back("show " + label);
    }
    void hide(const std::string& label) override {
        if (auto* w = find(label)) w->visible = false, log.push_back("hide " + label);
    }
    void focus(const std::string& label) override {
        if (auto* w = find(label)) w->focused = true, log.push_back("focus " + label);
    }
    void unminimize(const std::string& label) override {
        if (auto* w = find(label)) w->minimized = false;
    }
    void set_fullscreen(const std::string& label, bool on) override {
        if (auto* w = find(label)) w->fullscreen = on, log.push_back(std::string(on ? "fullscreen " : "windowed ") + label);
    }
    std::optional<bool> is_visible(const std::string& label) const override { return get(label, &Window::visible); }
    std::optional<bool> is_minimized(const std::string& label) const override { return get(label, &Window::minimized); }
    std::optional<bool> is_fullscreen(const std::string& label) const override { return get(label, &Window::fullscreen); }
    Result<std::string> current_url(const std::string& label) const override {
        auto found = windows.find(label);
        if (found == windows.end()) return Error{"no window"};
        return found->second.url;
    }
    std::optional<WindowState> window_state(const std::string&) const override { return std::nullopt; }
    void apply_window_state(const std::string&, const WindowState&) override {}
    std::optional<MonitorSize> primary_monitor() const override { return monitor; }

    void post(std::function<void()> work) override { timers.push_back({now, std::move(work)}); }
    void run_after(std::chrono::milliseconds delay, std::function<void()> work) override {
        timers.push_back({now + delay, std::move(work)});
    }

    // Runs everything due by `now + by`, in time order, including work it queues.
    void advance(std::chrono::milliseconds by = std::chrono::milliseconds(0)) {
        const auto until = now + by;
        while (true) {
            auto next = std::min_element(timers.begin(), timers.end(),
                                         [](const Timer& a, const Timer& b) { return a.at < b.at; });
            if (next == timers.end() || next->at > until) break;
            now = next->at;
            auto work = std::move(next->work);
            timers.erase(next);
            work();
        }
        now = until;
    }

private:
    struct Timer {
        std::chrono::milliseconds at;
        std::function<void()> work;
    };
    std::chrono::milliseconds now{0};
    std::vector<Timer> timers;

    Window* find(const std::string& label) {
        auto found = windows.find(label);
        return found == windows.end() ? nullptr : &found->second;
    }
    std::optional<bool> get(const std::string& label, bool Window::*member) const {
        auto found = windows.find(label);
        if (found == windows.end()) return std::nullopt;
        return found->second.*member;
    }
};

}  // namespace kelo::test
