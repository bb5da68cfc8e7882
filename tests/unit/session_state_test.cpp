/*
 * Tests saving and loading per-app session state in the app's data folder inside a TempHome: the
 * title bar color and the last URL. The remember and read functions do not return errors to the
 * caller. A failure is printed to stderr with a [Kelo] prefix, and a missing file reads as nullopt
 * with no message.
 */
#include <gtest/gtest.h>

#include "util/state_files.h"
#include "app/window/session_files.h"
#include "app/window/session_state.h"
#include "temp_home.h"

namespace kelo {
namespace {

const Manifest kManifest{.product_name = "Test", .identifier = "org.example.test", .version = "1.0.0"};

// Reads the raw saved file; value() requires the read to succeed, and nullopt means no file
// exists.
std::optional<std::string> saved_color(const test::TempHome& home) {
    auto text = read_state_file(home.data(kManifest.identifier) / kTitleBarColorFile, 1 << 20);
    return text.value();
}

TEST(TitleBarColorMemory, OnlyTheMainWindowRemembers) {
    test::TempHome home;
    // A window named other than "kelo" does not save its color.
    remember_title_bar_color(kManifest, "kelo-1", {1, 2, 3});
    EXPECT_EQ(saved_color(home), std::nullopt);
    remember_title_bar_color(kManifest, "kelo", {24, 24, 27});
    EXPECT_EQ(saved_color(home), "24,24,27");
    EXPECT_EQ(read_title_bar_color(kManifest), (Rgb{24, 24, 27}));
    // A new color overwrites the saved one.
    remember_title_bar_color(kManifest, "kelo", {255, 0, 9});
    EXPECT_EQ(saved_color(home), "255,0,9");
}

TEST(TitleBarColorMemory, AFolderThatCannotBeMadeOnlyPrints) {
    test::TempHome home;
    // A plain file where the data folder belongs means the folder cannot be created.
    ASSERT_TRUE(write_state_file(home.root() / "data", "a file where the folder should be").ok());
    testing::internal::CaptureStderr();
    remember_title_bar_color(kManifest, "kelo", {1, 2, 3});
    // rfind with position 0 tests that stderr starts with the prefix.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[Kelo] Could not remember the title bar color: ", 0), 0u);
}

TEST(LastUrlMemory, AMissingFileIsSilentAnUnreadableOneIsNot) {
    test::TempHome home;
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_last_url(kManifest), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A folder at the file's path makes the read fail, unlike a missing file.
    std::filesystem::create_directories(home.data(kManifest.identifier) / kLastUrlFile);  // a folder, not a file
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_last_url(kManifest), std::nullopt);
    // The URL still comes back as nullopt, but this time a message is printed.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[Kelo] Could not read the last URL: ", 0), 0u);
}

}  // namespace
}  // namespace kelo
