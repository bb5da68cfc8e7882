/*
 * Tests the stamp that carries an app's inputs inside the program's own section. encode_stamp
 * writes entries behind a header, and stamped_inputs reads them back from a zero-padded section,
 * refusing any damage with a message naming the cause. find_elf_section locates that section in
 * the program file. The helpers below build sections by hand: section_with pads a stamp,
 * put_number patches little-endian fields, and stamp_of_payload wraps a payload in a header with
 * matching checksums.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/stamp/app_inputs.h"
#include "app/stamp/stamp_format.h"
#include "app/stamp/stamp_section.h"
#include "util/elf_section.h"

namespace kelo {
namespace {

// Seven entries, one with an empty body and one whose body holds a zero byte. The damage cases
// below rely on that count of seven.
const StampEntries kEntries = {
    {"kelo.json", "{\"windows\": []}"}, {"manifest.json", "{}"}, {"inject.js", "x();\n;\n"},
    {"inject.css", ""}, {"icon.png", "\x89PNG"}, {"front-end/index.html", "<p>hi</p>"},
    {"front-end/img/a.png", std::string("\x89PNG\0", 5)}};

// A section as the program holds it: the stamp, then the zeros of the space left.
std::string section_with(const std::string& stamp, std::size_t capacity = 4096) {
    // The stamp must be no longer than capacity, which is 4096 in these tests.
    return stamp + std::string(capacity - stamp.size(), '\0');
}

void put_number(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
    // Writes value lowest byte first into size bytes starting at offset at; value 2 with size 4
    // gives 02 00 00 00.
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// `payload` behind a header whose checksums match it, however wrong its entries are.
std::string stamp_of_payload(const std::string& payload, std::uint32_t entries, std::uint64_t length) {
    const StampHeader header = stamp_header(entries, length, crc32(payload));
    return std::string(header.data(), header.size()) + payload;
}

TEST(Stamp, EntriesComeBackAsTheAppsInputs) {
    // The inputs are views into the section, as into the program's own.
    const std::string section = section_with(encode_stamp(kEntries));
    const auto inputs = stamped_inputs(section);
    ASSERT_TRUE(inputs.ok()) << inputs.error().message;
    EXPECT_TRUE(inputs.value().stamped);
    EXPECT_EQ(inputs.value().config, "{\"windows\": []}");
    EXPECT_EQ(inputs.value().manifest, "{}");
    EXPECT_EQ(inputs.value().injected_script, "x();\n;\n");
    EXPECT_EQ(inputs.value().injected_style, "");
    EXPECT_EQ(inputs.value().icon, "\x89PNG");
    ASSERT_EQ(inputs.value().front_end.size(), 2u);
    // The front-end/ prefix is stripped from the keys, and the embedded zero byte survives.
    EXPECT_EQ(inputs.value().front_end.at("img/a.png"), std::string("\x89PNG\0", 5));
    EXPECT_EQ(inputs.value().front_end.at("index.html"), "<p>hi</p>");
}

TEST(Stamp, TheBlankStampTheProgramIsBuiltWithHoldsNothing) {
    const auto inputs = stamped_inputs(section_with(std::string(kBlankStamp.data(), kBlankStamp.size())));
    ASSERT_TRUE(inputs.ok()) << inputs.error().message;
    // The blank stamp parses without error but reports stamped as false.
    EXPECT_FALSE(inputs.value().stamped);
}

TEST(Stamp, DamageIsRefusedWithoutReadingOutside) {
    const std::string good = section_with(encode_stamp(kEntries));
    // The payload is everything the encoder wrote after the header, without the zero padding.
    const std::string payload = good.substr(kStampHeaderSize, encode_stamp(kEntries).size() - kStampHeaderSize);
    const struct {
        const char* name;
        std::function<std::string()> section;
        const char* why;
    } cases[] = {
        {"zeroed", [] { return std::string(4096, '\0'); }, "does not start with the stamp's mark"},
        {"shorter than a header", [&] { return good.substr(0, 20); }, "does not start with the stamp's mark"},
        {"a header byte changed", [&] { auto s = good; s[12] ^= 1; return s; }, "header's checksum"},
        {"a payload byte changed", [&] { auto s = good; s[40] ^= 1; return s; }, "its checksum does not match"},
        {"cut short", [&] { return good.substr(0, kStampHeaderSize + payload.size() - 1); }, "longer than the section"},
        {"a later version",
         [&] {
             auto s = good;
             put_number(s, 8, 2, 4);
             // Recomputes the header checksum over the first 28 bytes, so the only fault left is
             // the version field at offset 8.
             put_number(s, 28, crc32(std::string_view(s).substr(0, 28)), 4);
             return s;
         },
         "version 2"},
        {"a length past the end", [&] { return section_with(stamp_of_payload(payload, 7, 1u << 20)); },
         "longer than the section"},
        {"an entry past the payload",
         [&] {
             auto p = payload;
             put_number(p, 4, 1u << 30, 8);  // the first entry's data length
             // Entry count and payload length are kept true, so only the 2^30 entry length is
             // wrong.
             return section_with(stamp_of_payload(p, 7, p.size()));
         },
         "runs past its end"},
        {"more entries than it holds", [&] { return section_with(stamp_of_payload(payload, 8, payload.size())); },
         "runs past its end"},
        {"fewer entries than it holds", [&] { return section_with(stamp_of_payload(payload, 6, payload.size())); },
         "bytes after its last entry"},
    };
    for (const auto& c : cases) {
        const auto inputs = stamped_inputs(c.section());
        ASSERT_FALSE(inputs.ok()) << c.name;
        // Every case must fail with the shared damaged-stamp wording and with its own reason.
        EXPECT_NE(inputs.error().message.find("stamped into this program is damaged"), std::string::npos) << c.name;
        EXPECT_NE(inputs.error().message.find(c.why), std::string::npos) << c.name << ": " << inputs.error().message;
    }
}

TEST(Stamp, AStampWithoutItsDocumentsIsRefused) {
    const auto inputs = stamped_inputs(section_with(encode_stamp({{"kelo.json", "{}"}})));
    ASSERT_FALSE(inputs.ok());
    // Only kelo.json is present, so the missing manifest refuses the whole stamp.
    EXPECT_NE(inputs.error().message.find("lacks its kelo.json or manifest"), std::string::npos);
}

TEST(Stamp, TheSectionInTheFileIsTheOneInMemory) {
    // Reads the running test binary through /proc/self/exe, so this case needs Linux and its ELF
    // format.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string file = buffer.str();
    const auto range = find_elf_section(file, kStampSectionName);
    ASSERT_TRUE(range.ok()) << range.error().message;
    EXPECT_EQ(range.value().size, stamp_section().size());
    EXPECT_EQ(file.substr(range.value().offset, range.value().size), stamp_section());

    EXPECT_FALSE(find_elf_section(file, ".no_such_section").ok());
    // Truncated copies of the file, from empty up to half, must be refused rather than read past
    // their end.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{64}, file.size() / 2}) {
        EXPECT_FALSE(find_elf_section(std::string_view(file).substr(0, cut), kStampSectionName).ok()) << cut;
    }
}

}  // namespace
}  // namespace kelo
