#include "util/log.h"

#include <cstdio>
#include <string>

namespace kelo {

void log_line(std::string_view message) {
    std::string line = "[Kelo] ";
    line.append(message);
    print_error_line(line);
}

void print_error_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    // One write, so lines from several threads never interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace kelo
