/*
 * Resolves the app's per-user folders: its data folder, named by the identifier, and its
 * configuration folder, which is created when missing.
 */
#include "app/window/app_folders.h"

#include <system_error>

#include "util/user_dirs.h"

namespace kelo {

Result<std::filesystem::path> app_data_folder(const Manifest& manifest) {
    auto data = user_data_dir();
    if (!data.ok()) return data.error();
    return data.value() / manifest.identifier;
}

Result<std::filesystem::path> ensure_app_config_folder(const Manifest& manifest, const KeloConfig& config) {
    auto base = user_config_dir();
    if (!base.ok()) return Error{"Failed to resolve config dir: " + base.error().message};
    // With use_bundle_identity the identifier names the folder; otherwise the product name does,
    // or "kelo" when that is empty.
    const std::string name = config.use_bundle_identity ? manifest.identifier
                              : manifest.product_name.empty() ? std::string("kelo")
                                                              : manifest.product_name;
    const std::filesystem::path folder = base.value() / name;
    std::error_code error;
    // When exists fails it returns false, so create_directories runs; it clears error on success,
    // so only its own outcome is checked.
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) return Error{"Can't create dir " + folder.string() + ": " + error.message()};
    }
    return folder;
}

}  // namespace kelo
