#pragma once

#include <cstdint>
#include <string_view>

#include "util/error.h"

namespace kelo {

// Where a section's contents lie in a program file.
struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The contents of the section `name` in the 64-bit little-endian ELF file `file`; every offset is
// checked against the file, so a damaged or foreign file is an error, never a read past its end.
Result<FileRange> find_elf_section(std::string_view file, std::string_view name);

}  // namespace kelo
