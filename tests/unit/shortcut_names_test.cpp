/*
 * Checks that each shortcut text parses, then maps to the portal's trigger notation and to a
 * display label. Each case row gives the text, the expected trigger (or nullptr where none exists)
 * and the expected label.
 */
#include <gtest/gtest.h>

#include "app/desktop/shortcut_names.h"

namespace kelo {
namespace {

TEST(ShortcutNames, PortalTriggerAndLabel) {
    // The trigger: xkbcommon's modifier names, then the keysym name, lower case for letters.
    const struct {
        const char* text;
        const char* trigger;  // nullptr: the portal's notation cannot say it
        const char* label;
    } cases[] = {
        {"CmdOrCtrl+Shift+K", "CTRL+SHIFT+k", "Ctrl+Shift+K"},
        {"Super+Alt+Space", "ALT+LOGO+space", "Alt+Super+Space"},
        {"Ctrl+PageDown", "CTRL+Page_Down", "Ctrl+PageDown"},
        {"Shift+Enter", "SHIFT+Return", "Shift+Enter"},
        {"Ctrl+,", "CTRL+comma", "Ctrl+Comma"},
        {"Alt+`", "ALT+grave", "Alt+Backquote"},
        {"F5", "F5", "F5"},
        {"Ctrl+7", "CTRL+7", "Ctrl+7"},
        {"AltGr+Q", nullptr, "AltGr+Q"},
    };
    for (const auto& c : cases) {
        const auto shortcut = parse_shortcut(c.text);
        ASSERT_TRUE(shortcut.ok()) << c.text;
        const auto trigger = portal_trigger(shortcut.value());
        // Modifiers come out in a fixed order whatever order the text used: "Super+Alt+Space" puts
        // ALT before LOGO in the trigger and Alt before Super in the label.
        if (c.trigger) EXPECT_EQ(trigger, std::optional<std::string>(c.trigger)) << c.text;
        else EXPECT_FALSE(trigger) << c.text;
        EXPECT_EQ(shortcut_label(shortcut.value()), c.label) << c.text;
    }
}

}  // namespace
}  // namespace kelo
