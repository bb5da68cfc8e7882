/*
 * Tests the file helpers the app keeps its state with. read_state_file takes only regular files up
 * to a limit, without blocking. write_state_file replaces the target whole and never writes
 * through a symbolic link. make_private_folder and make_private_file set owner-only modes. The
 * window, session and placement code built on these must cope with odd files and far-off
 * positions, and reads that could hang are run with std::async and given five seconds.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <string>

#include "app/config/manifest.h"
#include "app/window/session_files.h"
#include "app/window/session_state.h"
#include "app/window/window_placement.h"
#include "app/window/window_state_store.h"
#include "temp_home.h"
#include "util/private_files.h"
#include "util/state_files.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reader's answer: the text, "(none)" for a missing file, or "error: ...".
std::string read(const fs::path& file, std::size_t limit = 64) {
    // A reader that blocked would never answer; give it a few seconds.
    auto answer = std::async(std::launch::async, [&] { return read_state_file(file, limit); });
    // A std::async future waits for its task when destroyed, so a hung read would hang the test;
    // _Exit ends the process instead.
    if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the read of " << file << " blocks";
        std::_Exit(1);
    }
    const auto text = answer.get();
    if (!text.ok()) return "error: " + text.error().message;
    return text.value() ? *text.value() : "(none)";
}

TEST(StateFiles, ReadersTakeOnlyRegularFilesWithoutBlocking) {
    test::TempHome home;
    const fs::path dir = home.root();
    std::ofstream(dir / "plain") << "text";
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // 65 bytes, one over the default limit of 64 in read.
    std::ofstream(dir / "big") << std::string(65, 'x');
    fs::create_symlink(dir / "plain", dir / "link");
    const struct {
        const char* name;
        const char* answer;
    } cases[] = {
        {"plain", "text"},
        {"missing", "(none)"},
        {"folder", "error: not a regular file"},
        {"fifo", "error: not a regular file"},
        {"big", "error: larger than 64 bytes"},
        {"link", "text"},  // reading through a link harms nothing
    };
    for (const auto& c : cases) EXPECT_EQ(read(dir / c.name), c.answer) << c.name;
}

TEST(StateFiles, WritesReplaceLinksInsteadOfWritingThroughThem) {
    test::TempHome home;
    const fs::path dir = home.root() / "data" / "app";
    const fs::path outside = home.root() / "outside.txt";
    std::ofstream(outside) << "precious";
    fs::create_directories(dir);
    // As planted by another program: the file itself and the names a temporary might take.
    fs::create_symlink(outside, dir / "last-url.txt");
    fs::create_symlink(outside, dir / "last-url.txt.tmp");
    // Both the target name and the temporary name point at outside.txt, and the write must succeed
    // and leave that file as it was.
    ASSERT_TRUE(write_state_file(dir / "last-url.txt", "https://example.com/").ok());
    EXPECT_EQ(contents(outside), "precious");
    EXPECT_FALSE(fs::is_symlink(dir / "last-url.txt"));
    EXPECT_EQ(contents(dir / "last-url.txt"), "https://example.com/");
    // Nothing else is left behind, and what the app keeps is its user's alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "last-url.txt").c_str(), &info), 0);
    // Only the permission bits are compared; 0600 is owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A new folder is made.
    ASSERT_TRUE(write_state_file(home.root() / "a" / "b" / "c.txt", "x").ok());
    EXPECT_EQ(contents(home.root() / "a" / "b" / "c.txt"), "x");
}

TEST(StateFiles, AKillAtAnyMomentLeavesTheOldOrTheNewTextNeverHalf) {
    test::TempHome home;
    const fs::path file = home.root() / "state.txt";
    // Different sizes and letters, so any mix or partial write shows up as neither text.
    const std::string first(200000, 'a'), second(300000, 'b');
    ASSERT_TRUE(write_state_file(file, first).ok());
    // A fixed seed makes the kill times the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child writes the two texts in turn until it is killed and never leaves the loop,
            // so it never runs the rest of the test.
            for (int i = 0;; ++i) (void)write_state_file(file, i % 2 ? first : second);
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(2000, 40000)(random));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child is reaped first, so no write of its own can still be running when the file is
        // read.
        const std::string now = contents(file);
        EXPECT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }
}

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    // Keeps the setuid, setgid and sticky bits as well as the permissions; a failed stat gives 0.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(PrivateFiles, MadeOrNarrowedToTheOwnerAndNothingElseTakenForThem) {
    test::TempHome home;
    const fs::path dir = home.root();
    // New ones, under a umask that would leave them readable.
    const mode_t umask = ::umask(022);
    EXPECT_TRUE(make_private_folder(dir / "new" / "webdata").ok());
    EXPECT_TRUE(make_private_file(dir / "new" / "webdata" / "cookies.sqlite").ok());
    EXPECT_EQ(mode_of(dir / "new" / "webdata"), 0700u);
    EXPECT_EQ(mode_of(dir / "new" / "webdata" / "cookies.sqlite"), 0600u);
    // Older ones keep their contents and lose what others could do with them.
    fs::create_directory(dir / "old");
    ::chmod((dir / "old").c_str(), 0755);
    std::ofstream(dir / "old" / "cookies.sqlite") << "kept";
    ::chmod((dir / "old" / "cookies.sqlite").c_str(), 0644);
    EXPECT_TRUE(make_private_folder(dir / "old").ok());
    EXPECT_TRUE(make_private_file(dir / "old" / "cookies.sqlite").ok());
    EXPECT_EQ(mode_of(dir / "old"), 0700u);
    EXPECT_EQ(mode_of(dir / "old" / "cookies.sqlite"), 0600u);
    EXPECT_EQ(contents(dir / "old" / "cookies.sqlite"), "kept");
    ::umask(umask);
    // Something else in their place is an error, and a FIFO does not block.
    std::ofstream(dir / "file") << "x";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_FALSE(make_private_folder(dir / "file").ok());
    EXPECT_FALSE(make_private_file(dir / "old").ok());
    EXPECT_FALSE(make_private_file(dir / "fifo").ok());
    // The FIFO's mode is unchanged, so the refused call did not narrow it.
    EXPECT_EQ(mode_of(dir / "fifo"), 0644u);
}

TEST(WindowStateStore, AnUnreadableOrOddFileIsAnEmptyStoreAndTheAppGoesOn) {
    test::TempHome home;
    const fs::path dir = home.root();
    fs::create_directory(dir / "folder.json");
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    // 2 << 20 is 2 MiB of trailing spaces after valid JSON, so only the size makes this file odd.
    std::ofstream(dir / "huge.json") << R"({"kelo":{"width":800,"height":600}})" << std::string(2 << 20, ' ');
    // 4294967296 is 2^32 and -3000000000 is below the 32-bit int range. The test expects these
    // values to be dropped.
    std::ofstream(dir / "beyond.json") << R"({"kelo":{"width":4294967296,"height":600,"x":-3000000000}})";
    for (const char* name : {"folder.json", "fifo.json", "huge.json", "beyond.json"}) {
        WindowStateStore store(dir / name);
        auto load = std::async(std::launch::async, [&] { store.load(); });
        ASSERT_EQ(load.wait_for(std::chrono::seconds(5)), std::future_status::ready) << name;
        // Each of the four files must load within five seconds and leave no saved width or
        // position for the window.
        const WindowState state = store.restorable("kelo", WindowStateFlags::geometry());
        EXPECT_FALSE(state.width) << name;
        EXPECT_FALSE(state.x) << name;
    }
}

TEST(SessionState, ALastAddressFileThatIsAFifoOrTooLongIsIgnored) {
    test::TempHome home;
    const Manifest manifest{.identifier = "org.example.test"};
    const fs::path folder = home.data(manifest.identifier);
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder / kLastUrlFile).c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [&] { return read_last_url(manifest); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(read.get(), std::nullopt);
    fs::remove(folder / kLastUrlFile);
    const std::string longest = "https://example.com/?" + std::string(kMaxUrlLength - 21, 'q');
    ASSERT_TRUE(write_state_file(folder / kLastUrlFile, longest).ok());
    EXPECT_EQ(read_last_url(manifest), longest);
    ASSERT_TRUE(write_state_file(folder / kLastUrlFile, longest + "q").ok());
    EXPECT_EQ(read_last_url(manifest), std::nullopt);
}

TEST(WindowPlacement, RestoredWindowsAreBroughtOntoTheScreen) {
    const std::vector<MonitorArea> one{{0, 0, 1280, 800}};
    const std::vector<MonitorArea> two{{0, 0, 1280, 800}, {1280, 0, 1920, 1080}};
    const struct {
        const char* what;
        WindowState saved;
        std::vector<MonitorArea> monitors;
        WindowState fitted;
    } cases[] = {
        {"fits as it is", {.x = 100, .y = 50, .width = 800, .height = 600}, one,
         {.x = 100, .y = 50, .width = 800, .height = 600}},
        {"too large for the monitor", {.width = 2147483647, .height = 2147483647}, one, {.width = 1280, .height = 760}},
        {"no size at all", {.x = 10, .y = 10, .width = 0, .height = 600}, one, {.x = 10, .y = 10}},
        {"off to the right", {.x = 3000, .y = 100, .width = 800, .height = 600}, one,
         {.x = 480, .y = 100, .width = 800, .height = 600}},
        {"far up and left", {.x = -99999, .y = -99999, .width = 800, .height = 600}, one,
         {.x = 0, .y = 0, .width = 800, .height = 600}},
        {"on the second monitor stays", {.x = 2000, .y = 300, .width = 800, .height = 600}, two,
         {.x = 2000, .y = 300, .width = 800, .height = 600}},
        {"partly off, still grabbable", {.x = -500, .y = 100, .width = 800, .height = 600}, one,
         {.x = -500, .y = 100, .width = 800, .height = 600}},
        {"only a sliver shows", {.x = 1250, .y = 100, .width = 800, .height = 600}, one,
         {.x = 480, .y = 100, .width = 800, .height = 600}},
        {"position without a size", {.x = 5000, .y = 5000}, one, {.x = 1180, .y = 760}},
        {"no monitor known", {.x = 5000, .y = 5000, .width = 900000, .height = 10}, {},
         {.x = 5000, .y = 5000, .width = 900000, .height = 10}},
    };
    // Renders each optional as a number or "-", so a failed case prints both placements readably.
    const auto text = [](const WindowState& s) {
        const auto n = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("-"); };
        return n(s.x) + "," + n(s.y) + " " + n(s.width) + "x" + n(s.height);
    };
    // Worked from the cases: off to the right, x 3000 with width 800 becomes 1280 - 800 = 480. At
    // x -500, 300 pixels stay on screen, so the window is left alone. A zero width drops the size,
    // and with no monitors the saved state comes back as it was.
    for (const auto& c : cases) EXPECT_EQ(text(fit_on_screen(c.saved, c.monitors)), text(c.fitted)) << c.what;
}

}  // namespace
}  // namespace kelo
