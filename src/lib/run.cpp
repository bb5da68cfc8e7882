#include "lib/run.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/config/build_inputs.h"
#include "app/config/config_check.h"
#include "app/window/app_folders.h"
#include "app/window/window_builder.h"
#include "lib/application.h"
#include "lib/application_host.h"
#include "util/user_dirs.h"

namespace kelo {

namespace {

[[noreturn]] void fail(const std::string& line) {
    std::cerr << line << std::endl;
    std::exit(1);
}

std::filesystem::path folder_or_empty(const Result<std::filesystem::path>& folder) {
    const auto* path = std::get_if<std::filesystem::path>(&folder);
    return path ? *path : std::filesystem::path();
}

}  // namespace

int run(int argc, char** argv) { run_app(argc, argv); }

void run_app(int argc, char** argv) {
    auto parsed_config = parse_kelo_config(embedded_kelo_config());
    if (auto* error = std::get_if<ConfigError>(&parsed_config)) fail(config_failure_line(*error));
    auto parsed_manifest = parse_manifest(embedded_manifest());
    if (auto* error = std::get_if<ConfigError>(&parsed_manifest)) fail(manifest_failure_line(*error));
    KeloConfig config = std::move(std::get<KeloConfig>(parsed_config));
    Manifest manifest = std::move(std::get<Manifest>(parsed_manifest));
    // The login item is managed only under the bundle identity, which no document sets.

    if (config.windows.empty()) fail(std::string(kNoWindowMessage));

    const std::filesystem::path data = folder_or_empty(app_data_folder(manifest));
    const std::filesystem::path cache = folder_or_empty(user_cache_dir());
    HostOptions options{
        .application_id = manifest.identifier,
        .product_name = manifest.product_name,
        .single_instance = !config.multi_instance,
        .window_state_file = data.empty() ? data : data / "window-state.json",
        .restore_flags = config.windows.front().fullscreen ? WindowStateFlags::only_fullscreen()
                                                           : WindowStateFlags::geometry(),
        .web_data = web_data_settings(config),
        .web_data_folder = data.empty() ? data : data / "webdata",
        .web_cache_folder = cache.empty() ? cache : cache / manifest.identifier,
    };
    auto host = create_application_host(argc, argv, std::move(options));
    Application application(host->shell(), std::move(manifest), std::move(config));
    std::exit(host->run(application));
}

}  // namespace kelo
