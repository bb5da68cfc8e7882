/*
 * Declares the GTK backend of StatusArea that the desktop core calls to create, badge and remove
 * its tray icon.
 */
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "app/desktop/status_area.h"
#include "platform/status_notifier.h"

namespace kelo::platform {

// The panel's status area through the StatusNotifierItem protocol: one tray icon at a time.
class GtkStatusArea final : public StatusArea {
public:
    GtkStatusArea(GtkApplication* application, std::string application_id)
        : application_(application), application_id_(std::move(application_id)) {}

    std::optional<TrayImage> load_tray_image(const std::string& path) override;
    std::optional<TrayImage> default_window_icon() const override;
    Status create_tray(const TrayPlan& plan, TrayEvents events) override;
    void remove_tray(const std::string& id) override;
    void show_tray_count(const std::optional<std::string>& count) override;

private:
    // Not owned; used only to reach the application's bus connection.
    GtkApplication* application_;
    const std::string application_id_;
    // Empty while no tray is shown.
    std::unique_ptr<StatusNotifierItem> tray_;
    // The last count asked for, given to every tray created after it.
    std::optional<std::string> count_;
};

}  // namespace kelo::platform
