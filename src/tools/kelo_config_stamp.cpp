// kelo-config stamp: makes an app of a prebuilt program by writing its inputs into the section
// reserved for them, checked with the parser the app starts with.
#include "tools/kelo_config_stamp.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "app/config/config_check.h"
#include "app/stamp/stamp_format.h"
#include "tools/read_file.h"
#include "util/elf_section.h"

namespace kelo {

namespace {

namespace fs = std::filesystem;

// Prints the message after the tool's prefix on standard error and returns the status, so callers
// can `return fail(...)`. The status is 1 by default, and callers pass 2 for read and write
// failures.
int fail(const std::string& message, int status = 1) {
    std::cerr << "kelo-config: " << message << '\n';
    return status;
}

// The front-end folder's regular files by their path under it, in a fixed order.
bool add_front_end(const fs::path& folder, StampEntries& entries, std::string& problem) {
    // The error_code overloads keep the walk from throwing. The loop stops at the first error,
    // whether from opening, stepping or a file-type test, and that error is reported below.
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) files.push_back(it->path());
    }
    if (error) {
        problem = "cannot read the front-end folder " + folder.string() + ": " + error.message();
        return false;
    }
    // Sorting by full path makes the entry order independent of the order the walk yields, so the
    // same folder always gives the same stamp.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string data;
        if (!read_file(file.string(), data)) {
            problem = "cannot read " + file.string();
            return false;
        }
        // Each entry name is the front-end prefix followed by the path relative to the folder,
        // with forward slashes; for example folder/css/a.css becomes the prefix plus "css/a.css".
        entries.emplace_back(std::string(kStampFrontEndPrefix) + file.lexically_relative(folder).generic_string(),
                             std::move(data));
    }
    return true;
}

// Written beside its place and renamed into it, so a failure leaves no half a program.
bool write_program(const fs::path& out, const std::string& bytes) {
    // The process id in the name keeps two runs that write the same OUT at once from sharing one
    // partial file.
    const fs::path partial = out.string() + ".partial-" + std::to_string(getpid());
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        // Testing the stream after close catches a failed open, write or flush alike, and the
        // partial file is removed.
        if (!file) {
            fs::remove(partial);
            return false;
        }
    }
    std::error_code error;
    // Sets rwxr-xr-x so the result can be run. If setting it fails, the rename is skipped and the
    // partial file is removed.
    fs::permissions(partial, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec, error);
    if (!error) fs::rename(partial, out, error);
    if (error) fs::remove(partial);
    return !error;
}

// Exit status 2 marks a wrong command line.
int usage() {
    std::cerr << "usage: kelo-config stamp PROGRAM OUT --config FILE --manifest FILE [--inject FILE]...\n"
                 "                         [--icon PNG] [--front-end DIR] [--unchecked]\n";
    return 2;
}

}  // namespace

int stamp_command(int argc, char** argv) {
    // argv[1] is the command, argv[2] the program and argv[3] the output, so fewer than four
    // arguments cannot name both.
    if (argc < 4) return usage();
    const fs::path program = argv[2], out = argv[3];
    std::string config_path, manifest_path, front_end, icon_path;
    std::vector<std::string> inject;
    bool checked = true;
    // Every flag except --unchecked takes the next argument as its value, and a missing value or
    // an unknown flag prints the usage. --inject may repeat and keeps its order; any other
    // repeated flag keeps its last value.
    for (int i = 4; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--unchecked") {
            checked = false;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (flag == "--config") config_path = value;
        else if (flag == "--manifest") manifest_path = value;
        else if (flag == "--inject") inject.push_back(value);
        else if (flag == "--front-end") front_end = value;
        else if (flag == "--icon") icon_path = value;
        else return usage();
    }
    // Only --config and --manifest are required.
    if (config_path.empty() || manifest_path.empty()) return usage();

    std::string config, manifest;
    if (!read_file(config_path, config)) return fail("cannot read " + config_path, 2);
    if (!read_file(manifest_path, manifest)) return fail("cannot read " + manifest_path, 2);
    // With --unchecked neither check runs, and the files are stamped as they were read.
    if (checked) {
        // A returned problem text means the config was rejected; it is printed as is, with no
        // prefix.
        if (const auto problem = check_kelo_config(config)) {
            std::cerr << *problem << '\n';
            return 1;
        }
        if (const auto parsed = parse_manifest(manifest); !parsed.ok()) {
            std::cerr << manifest_failure_line(parsed.error()) << '\n';
            return 1;
        }
    }
    // Joined as the source build joins them: a script without a final semicolon ends before the next.
    std::string script, style;
    // Files are read in command-line order. For example, a.js then b.js give A "\n;\n" B "\n;\n",
    // where A and B are their contents, while a .css file gets only a newline.
    for (const auto& file : inject) {
        std::string text;
        // The suffix test is case-sensitive, so ".JS" is refused.
        const bool is_style = file.ends_with(".css");
        if (!is_style && !file.ends_with(".js")) return fail("only .js and .css files can be injected, not " + file);
        if (!read_file(file, text)) return fail("cannot read " + file, 2);
        (is_style ? style : script) += text + (is_style ? "\n" : "\n;\n");
    }
    // These four entries are always stamped, even as empty texts when nothing is injected.
    StampEntries entries{{std::string(kStampConfig), config}, {std::string(kStampManifest), manifest},
                         {std::string(kStampInjectedScript), script}, {std::string(kStampInjectedStyle), style}};
    if (!icon_path.empty()) {
        std::string icon;
        if (!read_file(icon_path, icon)) return fail("cannot read " + icon_path, 2);
        // The app decodes nothing else, so nothing else is stamped.
        if (!icon.starts_with("\x89PNG\r\n\x1a\n")) return fail("the icon " + icon_path + " is not a PNG image");
        entries.emplace_back(std::string(kStampAppIcon), std::move(icon));
    }
    std::string problem;
    // An empty folder adds no entries, but an unreadable folder or file stops the stamp.
    if (!front_end.empty() && !add_front_end(front_end, entries, problem)) return fail(problem, 2);

    std::string bytes;
    // The whole program is read into memory, patched in place and written out as one buffer.
    // PROGRAM is only read; naming it as OUT replaces it through the rename.
    if (!read_file(program.string(), bytes)) return fail("cannot read " + program.string(), 2);
    // find_elf_section checks the range against the file, so the copy and fill below stay within
    // bytes.
    const auto section = find_elf_section(bytes, kStampSectionName);
    if (!section.ok()) return fail("cannot stamp " + program.string() + ": " + section.error().message);
    const std::string stamp = encode_stamp(entries);
    // A stamp exactly the size of the section fits and leaves nothing to clear.
    if (stamp.size() > section.value().size) {
        return fail("the app's files take " + std::to_string(stamp.size()) + " bytes, more than the " +
                    std::to_string(section.value().size) + " that " + program.string() + " holds for them");
    }
    // The rest of the section is cleared: a program stamped before leaves nothing of its old stamp.
    std::copy(stamp.begin(), stamp.end(), bytes.begin() + static_cast<std::ptrdiff_t>(section.value().offset));
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(section.value().offset + stamp.size()),
                section.value().size - stamp.size(), '\0');
    if (!write_program(out, bytes)) return fail("cannot write " + out.string(), 2);
    return 0;
}

int stamped_command(int argc, char** argv) {
    // argv[3] is the name of the entry whose data is printed.
    if (argc != 4) return fail("usage: kelo-config stamped PROGRAM ENTRY", 2);
    std::string bytes;
    if (!read_file(argv[2], bytes)) return fail(std::string("cannot read ") + argv[2], 2);
    const auto section = find_elf_section(bytes, kStampSectionName);
    if (!section.ok()) return fail(std::string("cannot read the stamp of ") + argv[2] + ": " + section.error().message);
    // Only the section's own bytes are parsed. A damaged stamp is an error, and an empty value
    // means the section holds no stamp at all.
    const auto entries = read_stamp(std::string_view(bytes).substr(section.value().offset, section.value().size));
    if (!entries.ok()) return fail(entries.error().message);
    if (!entries.value()) return fail(std::string(argv[2]) + " is not stamped");
    // Entries are searched in order, so with duplicate names the first one wins. Its data goes to
    // standard output unchanged, with no newline added.
    for (const auto& [name, data] : *entries.value()) {
        if (name == argv[3]) {
            std::cout << data;
            return 0;
        }
    }
    return fail(std::string(argv[2]) + "'s stamp holds no " + argv[3]);
}

}  // namespace kelo
