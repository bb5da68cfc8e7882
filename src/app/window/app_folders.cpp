#include "app/window/app_folders.h"

#include <system_error>

#include "util/user_dirs.h"

namespace kelo {

Result<std::filesystem::path> app_data_folder(const Manifest& manifest) {
    auto data = user_data_dir();
    if (auto* error = std::get_if<Error>(&data)) return *error;
    return std::get<std::filesystem::path>(data) / manifest.identifier;
}

Result<std::filesystem::path> ensure_app_config_folder(const Manifest& manifest, const KeloConfig& config) {
    auto base = user_config_dir();
    if (auto* error = std::get_if<Error>(&base)) return Error{"Failed to resolve config dir: " + error->message};
    const std::string name = config.use_bundle_identity ? manifest.identifier
                              : manifest.product_name.empty() ? std::string("kelo")
                                                              : manifest.product_name;
    const std::filesystem::path folder = std::get<std::filesystem::path>(base) / name;
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) return Error{"Can't create dir " + folder.string() + ": " + error.message()};
    }
    return folder;
}

}  // namespace kelo
