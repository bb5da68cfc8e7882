#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

namespace kelo::platform {

// Reports a load once the frame after it has been painted, so that a window shown on that report shows
// the page drawn, not an empty frame before it; a page that takes too long to paint is reported anyway.
class DrawnLoadReport {
public:
    DrawnLoadReport(WebKitWebView* view, std::function<void(const std::string& uri)> report)
        : view_(view), report_(std::move(report)), cancellable_(g_cancellable_new()) {}
    ~DrawnLoadReport();
    DrawnLoadReport(const DrawnLoadReport&) = delete;
    DrawnLoadReport& operator=(const DrawnLoadReport&) = delete;

    // A later load while one waits takes its place.
    void once_drawn(const std::string& uri);

private:
    void report_pending();

    WebKitWebView* view_;
    std::function<void(const std::string&)> report_;
    GCancellable* cancellable_;
    // The load waiting, and the bound on that wait.
    std::optional<std::string> pending_;
    guint draw_wait_ = 0;
};

}  // namespace kelo::platform
