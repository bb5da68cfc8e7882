#pragma once

#include <gtk/gtk.h>

namespace kelo::platform {

// Tells a lone press of Alt (no other key while it was down, and the page left it) from Alt held as a
// modifier: a lone one shows or hides the menu bar. The web view keeps every release, and a press the page
// leaves comes back after keys pressed later, so the press, the page's leave and the release may come in
// any order; keys are told apart by their time.
class LoneAlt {
public:
    static bool is_alt(guint keyval) { return keyval == GDK_KEY_Alt_L || keyval == GDK_KEY_Alt_R; }

    // Every key press, before the page has it.
    void pressed(const GdkEventKey* event);
    // The page left this Alt press; true when that makes a lone Alt.
    bool left_by_page();
    // Every key release; true when it makes a lone Alt.
    bool released(const GdkEventKey* event);

private:
    bool complete();

    guint32 down_time_ = 0;
    bool joined_ = false;  // another key went down meanwhile
    bool left_ = false;
    bool up_ = false;
};

}  // namespace kelo::platform
