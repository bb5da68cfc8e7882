#include "platform/drawn_load_report.h"

#include "app/window/page_modules.h"

namespace kelo::platform {

namespace {

// Settles after the frame that follows the load has been painted: a task queued from inside that
// frame's animation callbacks runs once the frame is done.
constexpr const char* kAfterNextFrame = "await new Promise(done => requestAnimationFrame(() => setTimeout(done)))";
// Longer than drawing most pages takes; past it the window is shown as it is.
constexpr guint kDrawWaitMs = 500;

}  // namespace

DrawnLoadReport::~DrawnLoadReport() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (draw_wait_) g_source_remove(draw_wait_);
}

void DrawnLoadReport::once_drawn(const std::string& uri) {
    const bool waiting = pending_.has_value();
    pending_ = uri;
    if (waiting) return;
    // In the app's own script world, where the page cannot replace the functions it uses.
    webkit_web_view_call_async_javascript_function(
        view_, kAfterNextFrame, -1, nullptr, kBridgeWorld, nullptr, cancellable_,
        [](GObject* view, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (value) g_object_unref(value);
            const bool gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_clear_error(&error);
            // Any other error (the page went away) reports the load all the same.
            if (!gone) static_cast<DrawnLoadReport*>(self)->report_pending();
        },
        this);
    draw_wait_ = g_timeout_add(kDrawWaitMs, [](gpointer self) {
        auto* report = static_cast<DrawnLoadReport*>(self);
        report->draw_wait_ = 0;
        report->report_pending();
        return G_SOURCE_REMOVE;
    }, this);
}

void DrawnLoadReport::report_pending() {
    if (!pending_) return;
    const std::string uri = std::move(*pending_);
    pending_.reset();
    if (draw_wait_) g_source_remove(draw_wait_);
    draw_wait_ = 0;
    report_(uri);
}

}  // namespace kelo::platform
