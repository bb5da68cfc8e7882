// Every JSONTestSuite document, as the value of a key the configuration does not declare.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/config/config_parser.h"
#include "config_test_documents.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as stored, with no newline translation, so the parser sees the
// document exactly.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(JsonTestSuite, AcceptsYRejectsNSurvivesI) {
    const fs::path folder = fs::path(KELO_TESTDATA_DIR) / "json" / "test_parsing";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::size_t accepted = 0, rejected = 0, implementation_defined = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string value = read_bytes(entry.path());
        // Each document becomes the value of one extra key in a minimal configuration, so it
        // passes through the whole configuration parser, not only the JSON layer.
        const auto parsed = parse_kelo_config(test::minimal_config(R"(,"undeclared":)" + value));
        const Error* error = parsed.ok() ? nullptr : &parsed.error();
        // The file name's first letter decides the outcome: y must parse, n must fail with a
        // message that carries a position, and any other prefix only has to return.
        switch (name[0]) {
            case 'y':
                EXPECT_EQ(error, nullptr) << name << ": " << error->message;
                ++accepted;
                break;
            case 'n':
                EXPECT_NE(error, nullptr) << name;
                if (error) {
                    EXPECT_NE(error->message.find(" at line "), std::string::npos) << name;
                }
                ++rejected;
                break;
            default:
                ++implementation_defined;  // reaching here means it did not crash
        }
    }
    std::printf("JSONTestSuite: %zu y_ accepted, %zu n_ rejected, %zu i_ survived\n", accepted, rejected,
                implementation_defined);
    // Exact counts also catch files added to or lost from the data folder.
    EXPECT_EQ(accepted, 95u);
    EXPECT_EQ(rejected, 188u);
    EXPECT_EQ(implementation_defined, 35u);
}

}  // namespace
}  // namespace kelo
