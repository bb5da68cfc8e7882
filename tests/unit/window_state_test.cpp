/*
 * Tests WindowStateStore, which keeps window state per label in a JSON file. update merges only
 * the members its flags cover, save writes the file, load reads it, and restorable returns only
 * the flagged members, leaving the others at their defaults. Unknown labels and damaged files give
 * default state.
 */
#include <gtest/gtest.h>

#include "util/state_files.h"
#include "app/window/session_files.h"
#include "app/window/window_state_store.h"
#include "temp_home.h"

namespace kelo {
namespace {

TEST(WindowStateStore, SavesAndRestoresOnlyFlaggedMembers) {
    test::TempHome home;
    const auto file = home.root() / "data" / "id" / "window-state.json";
    const WindowState current{.x = 10, .y = 20, .width = 800, .height = 600, .maximized = false, .visible = false,
                              .decorations = true, .fullscreen = true};
    {
        WindowStateStore store(file);
        store.update("kelo", current, WindowStateFlags::geometry());
        ASSERT_TRUE(store.save().ok());
    }
    WindowStateStore store(file);
    store.load();
    const WindowState geometry = store.restorable("kelo", WindowStateFlags::geometry());
    EXPECT_EQ(geometry.x, 10);
    EXPECT_EQ(geometry.width, 800);
    // Decorations are covered by the geometry flags.
    EXPECT_EQ(geometry.decorations, true);
    EXPECT_FALSE(geometry.fullscreen);  // never saved with these flags
    EXPECT_FALSE(geometry.visible);     // never restored
    EXPECT_FALSE(store.restorable("kelo", WindowStateFlags::only_fullscreen()).fullscreen);
    // An unknown label restores zero width.
    EXPECT_FALSE(store.restorable("kelo-1", WindowStateFlags::geometry()).width);

    // A later save with other flags keeps what it does not cover.
    store.update("kelo", {.width = 1, .height = 1, .fullscreen = true}, WindowStateFlags::only_fullscreen());
    // Width 1 from the update above is ignored because only_fullscreen does not cover width.
    EXPECT_EQ(store.restorable("kelo", WindowStateFlags::geometry()).width, 800);
    EXPECT_EQ(store.restorable("kelo", WindowStateFlags::only_fullscreen()).fullscreen, true);
}

TEST(WindowStateStore, DamagedFileIsAnEmptyStore) {
    test::TempHome home;
    const auto file = home.root() / "window-state.json";
    // The cases are truncated JSON, a non-object root, a non-object entry and a wrongly typed
    // member; none of them restores a width.
    for (const char* text : {"{", "[]", R"({"kelo": 5})", R"({"kelo": {"width": "wide"}})"}) {
        ASSERT_TRUE(write_state_file(file, text).ok());
        WindowStateStore store(file);
        store.load();
        EXPECT_FALSE(store.restorable("kelo", WindowStateFlags::geometry()).width) << text;
    }
}

}  // namespace
}  // namespace kelo
