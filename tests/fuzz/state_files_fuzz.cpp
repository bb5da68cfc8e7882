// Any bytes as the app's state files: the window-state store, the saved address and the saved title-bar colour
// read them without crashing, and what they make of them is sane.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/window/session_files.h"
#include "app/window/window_placement.h"
#include "app/window/window_state_store.h"
#include "util/state_files.h"

namespace {

// The directory is made with mkdtemp on the first call and kept in a function-local static, so
// every input of the process writes the same file in it.
const std::filesystem::path& folder() {
    static const std::filesystem::path made = [] {
        char pattern[] = "/tmp/kelo-fuzz-state-XXXXXX";
        return std::filesystem::path(::mkdtemp(pattern));
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = folder() / "state";
    // Any bytes must write, and read back under a 1 MiB cap, as the very same bytes, so the store
    // and parsers below see exactly the input.
    if (!kelo::write_state_file(file, text).ok()) std::abort();
    const auto read = kelo::read_state_file(file, 1 << 20);
    if (!read.ok() || !read.value() || *read.value() != text) std::abort();

    kelo::WindowStateStore store(file);
    store.load();
    // Only the geometry of the "kelo" entry is taken; the fit then uses two screens, the second
    // placed right of the first and 200 pixels higher.
    const kelo::WindowState state = store.restorable("kelo", kelo::WindowStateFlags::geometry());
    const kelo::WindowState fitted = kelo::fit_on_screen(state, {{0, 0, 1280, 800}, {1280, -200, 1920, 1080}});
    // When a width survives fitting it must be positive and at most 1280, and the height at most
    // 760, whatever the input claimed.
    if (fitted.width && (*fitted.width <= 0 || *fitted.width > 1280 || *fitted.height > 760)) std::abort();

    // A restored address may be longer than kMaxUrlLength by at most 64 bytes.
    if (const auto url = kelo::restorable_url(text); url && url->size() > kelo::kMaxUrlLength + 64) std::abort();
    // Every colour it accepts must have each channel within 0 to 255.
    if (const auto color = kelo::parse_title_bar_color(text)) {
        for (const int part : {color->red, color->green, color->blue})
            if (part < 0 || part > 255) std::abort();
    }
    return 0;
}
