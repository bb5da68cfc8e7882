#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace kelo {

// The whole of a file as it is, bytes and all; false when it cannot be read.
inline bool read_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    bytes = buffer.str();
    return !in.bad();
}

}  // namespace kelo
