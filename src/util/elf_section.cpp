/*
 * Finds where a named section's contents lie in a 64-bit little-endian ELF image held in memory.
 * The ELF header gives the section header table and the index of the section-name string table.
 * The loop then walks every section header and compares its name against that table. Each offset
 * and size is checked with within before it is used.
 */
#include "util/elf_section.h"

#include <string>

namespace kelo {

namespace {

constexpr std::uint64_t kHeaderSize = 64;
constexpr std::uint64_t kSectionHeaderSize = 64;
constexpr std::uint32_t kNoBits = 8;  // SHT_NOBITS: a section with no bytes in the file

// Reads `size` bytes at `at` as a little-endian number, building it from the last byte down.
// Callers bound at + size beforehand.
std::uint64_t number_at(std::string_view bytes, std::uint64_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool within(std::string_view file, std::uint64_t offset, std::uint64_t size) {
    // The subtraction keeps offset + size from overflowing. For example, in a 100-byte file,
    // offset 90 with size 20 fails because 20 > 10.
    return offset <= file.size() && size <= file.size() - offset;
}

}  // namespace

Result<FileRange> find_elf_section(std::string_view file, std::string_view name) {
    if (file.size() < kHeaderSize || file.substr(0, 4) != "\x7f" "ELF")
        return Error{"it is not an ELF program"};
    if (file[4] != 2 || file[5] != 1) return Error{"it is not a 64-bit little-endian ELF program"};
    // These are e_shoff, e_shentsize, e_shnum and e_shstrndx of the 64-bit ELF header.
    const std::uint64_t table = number_at(file, 0x28, 8);
    const std::uint64_t entry_size = number_at(file, 0x3A, 2);
    const std::uint64_t count = number_at(file, 0x3C, 2);
    const std::uint64_t names_index = number_at(file, 0x3E, 2);
    // count fits in 16 bits, so count * 64 cannot overflow.
    if (entry_size != kSectionHeaderSize || count == 0 || names_index >= count ||
        !within(file, table, count * kSectionHeaderSize))
        return Error{"its section headers are damaged"};
    const auto header = [&](std::uint64_t index) { return file.substr(table + index * kSectionHeaderSize); };
    const std::uint64_t names_offset = number_at(header(names_index), 24, 8);
    const std::uint64_t names_size = number_at(header(names_index), 32, 8);
    if (!within(file, names_offset, names_size)) return Error{"its section names are damaged"};
    const std::string_view names = file.substr(names_offset, names_size);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string_view section = header(i);
        const std::uint64_t at = number_at(section, 0, 4);
        // A name offset outside the string table skips that section instead of failing.
        if (at >= names.size()) continue;
        const std::string_view rest = names.substr(at);
        // A name ends at its first NUL, or at the end of the table if it has none.
        if (rest.substr(0, rest.find('\0')) != name) continue;
        const FileRange range{number_at(section, 24, 8), number_at(section, 32, 8)};
        if (number_at(section, 4, 4) == kNoBits || !within(file, range.offset, range.size))
            return Error{"its section " + std::string(name) + " has no contents in the file"};
        return range;
    }
    return Error{"it has no section " + std::string(name)};
}

}  // namespace kelo
