#pragma once

// A stamp: the app's inputs (kelo.json, manifest, injected files, front-end files) written into a
// section reserved in the program, so one prebuilt program becomes any app without a compiler.
//
// Layout, little-endian: a 32-byte header
//   "KELOSTMP"  u32 version  u32 entry count  u64 payload length  u32 payload CRC-32  u32 header CRC-32
// then the entries, each   u32 name length  u64 data length  name  data.
// A blank stamp has no entries and no payload; its header is valid like any other.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/crc32.h"
#include "util/error.h"

namespace kelo {

inline constexpr std::string_view kStampSectionName = ".kelo_stamp";
inline constexpr std::size_t kStampHeaderSize = 32;
inline constexpr std::uint32_t kStampVersion = 1;

// Entry names; front-end files are "front-end/<path under the folder>".
inline constexpr std::string_view kStampConfig = "kelo.json";
inline constexpr std::string_view kStampManifest = "manifest.json";
inline constexpr std::string_view kStampInjectedScript = "inject.js";
inline constexpr std::string_view kStampInjectedStyle = "inject.css";
inline constexpr std::string_view kStampAppIcon = "icon.png";
inline constexpr std::string_view kStampFrontEndPrefix = "front-end/";

using StampEntries = std::vector<std::pair<std::string, std::string>>;

using StampHeader = std::array<char, kStampHeaderSize>;

// A header for a payload of `length` bytes in `entries` entries with CRC-32 `payload_crc`.
constexpr StampHeader stamp_header(std::uint32_t entries, std::uint64_t length, std::uint32_t payload_crc) {
    StampHeader header{'K', 'E', 'L', 'O', 'S', 'T', 'M', 'P'};
    auto put = [&header](std::size_t at, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(8, kStampVersion, 4);
    put(12, entries, 4);
    put(16, length, 8);
    put(24, payload_crc, 4);
    put(28, crc32(std::string_view(header.data(), 28)), 4);
    return header;
}

// What the program is built with: a stamp without entries.
inline constexpr StampHeader kBlankStamp = stamp_header(0, 0, 0);

// The bytes of a stamp holding `entries`, in their order.
std::string encode_stamp(const StampEntries& entries);

// The entries of the stamp at the start of `section` (views into it), nothing for a blank stamp,
// or why it cannot be read: nothing outside `section` is ever read.
Result<std::optional<std::vector<std::pair<std::string_view, std::string_view>>>> read_stamp(
    std::string_view section);

}  // namespace kelo
