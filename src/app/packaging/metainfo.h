#pragma once

#include <string>

#include "app/config/kelo_config.h"
#include "app/config/manifest.h"

namespace kelo {

// The AppStream component that lets software centres list the app: its name, a summary, the
// site it shows and the launcher entry it starts from.
std::string appstream_metainfo(const Manifest& manifest, const KeloConfig& config);

}  // namespace kelo
