#pragma once

#include <string_view>

namespace kelo {

// The MIME type of a web file by its extension; empty when unknown.
std::string_view mime_type_for(std::string_view path);

}  // namespace kelo
