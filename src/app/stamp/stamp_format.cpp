/*
 * Encodes the app's inputs into the stamp layout and decodes them back from the reserved section.
 * encode_stamp writes each entry as name length, data length, name and data, then prefixes a
 * header built by stamp_header with the payload's CRC-32. read_stamp checks the mark, header
 * checksum, version, length and payload checksum, in that order, before it walks the entries. The
 * entries it returns are views into the section.
 */
#include "app/stamp/stamp_format.h"

namespace kelo {

namespace {

void append_number(std::string& out, std::uint64_t value, int bytes) {
    // Least significant byte first: 0x0102 written as two bytes gives 02 01.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t number_at(std::string_view bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    // Reads from the highest byte down, which undoes append_number's little-endian order.
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

Error damaged(const std::string& why) {
    return Error{"the configuration stamped into this program is damaged: " + why};
}

}  // namespace

std::string encode_stamp(const StampEntries& entries) {
    std::string payload;
    for (const auto& [name, data] : entries) {
        append_number(payload, name.size(), 4);
        append_number(payload, data.size(), 8);
        payload += name;
        payload += data;
    }
    const StampHeader header =
        stamp_header(static_cast<std::uint32_t>(entries.size()), payload.size(), crc32(payload));
    return std::string(header.data(), header.size()) + payload;
}

Result<std::optional<std::vector<std::pair<std::string_view, std::string_view>>>> read_stamp(
    std::string_view section) {
    using Entries = std::vector<std::pair<std::string_view, std::string_view>>;
    // The size check comes first, so the following reads at offsets up to 31 stay inside the
    // section.
    if (section.size() < kStampHeaderSize || section.substr(0, 8) != std::string_view(kBlankStamp.data(), 8))
        return damaged("it does not start with the stamp's mark");
    // The header checksum covers the 28 bytes before it, so it is verified before any header field
    // is trusted.
    if (number_at(section, 28, 4) != crc32(section.substr(0, 28))) return damaged("its header's checksum does not match");
    if (number_at(section, 8, 4) != kStampVersion)
        return damaged("it is of version " + std::to_string(number_at(section, 8, 4)) + ", this program reads " +
                       std::to_string(kStampVersion));
    const std::uint64_t count = number_at(section, 12, 4);
    const std::uint64_t length = number_at(section, 16, 8);
    // Subtracting from the section size, rather than adding to length, keeps a huge length in a
    // damaged header from overflowing.
    if (length > section.size() - kStampHeaderSize) return damaged("it is longer than the section holding it");
    const std::string_view payload = section.substr(kStampHeaderSize, length);
    if (number_at(section, 24, 4) != crc32(payload)) return damaged("its checksum does not match");
    // A blank stamp is recognised by count and length both being zero, and it yields an empty
    // optional rather than an empty list.
    if (count == 0 && length == 0) return std::optional<Entries>();

    Entries entries;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Each entry needs 12 bytes of lengths before its name.
        if (payload.size() - at < 12) return damaged("an entry runs past its end");
        const std::uint64_t name_size = number_at(payload, at, 4);
        const std::uint64_t data_size = number_at(payload, at + 4, 8);
        at += 12;
        // Written as subtractions so that a huge name or data size cannot wrap; the second
        // subtraction cannot go below zero because the first check has passed.
        if (name_size > payload.size() - at || data_size > payload.size() - at - name_size)
            return damaged("an entry runs past its end");
        entries.emplace_back(payload.substr(at, name_size), payload.substr(at + name_size, data_size));
        at += name_size + data_size;
    }
    // Leftover bytes, including those left when the count is too small for the payload, are
    // refused.
    if (at != payload.size()) return damaged("it holds bytes after its last entry");
    return std::optional<Entries>(std::move(entries));
}

}  // namespace kelo
