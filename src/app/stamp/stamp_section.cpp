#include "app/stamp/stamp_section.h"

#include "app/stamp/stamp_format.h"

namespace kelo {

namespace {

// The stamp lives in a section of its own that is part of the loaded image (allocated, with file
// contents): strip, objcopy and Debian's packaging tools keep such a section as it is, the loader
// maps it with the program, so the app reads nothing from disk to configure itself, and kelo-config
// finds it by name in the section headers and overwrites it in place without moving anything.
// Its size is fixed when the program is built: a stamp larger than it is refused at pack time.
struct Reserved {
    StampHeader header;
    char rest[KELO_STAMP_CAPACITY - kStampHeaderSize];
};
static_assert(sizeof(Reserved) == KELO_STAMP_CAPACITY);

[[gnu::section(".kelo_stamp"), gnu::used, gnu::aligned(64)]] const Reserved kReserved = {kBlankStamp, {}};

}  // namespace

std::string_view stamp_section() {
    // The compiler knows what the section was built with; the stamp is written later, so its
    // contents must be read from memory, never folded into constants.
    const Reserved* reserved = &kReserved;
    __asm__ volatile("" : "+r"(reserved));
    return {reinterpret_cast<const char*>(reserved), sizeof(Reserved)};
}

}  // namespace kelo
