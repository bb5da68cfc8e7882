#include "lib/run.h"

#include <cstdlib>

#include "app/config/config_check.h"
#include "app/desktop/host.h"
#include "app/stamp/app_inputs.h"
#include "app/window/app_folders.h"
#include "app/window/injected_files.h"
#include "app/window/window_builder.h"
#include "lib/application.h"
#include "lib/login_item.h"
#include "util/log.h"
#include "util/startup_trace.h"
#include "util/user_dirs.h"

namespace kelo {

namespace {

std::filesystem::path folder_or_empty(const Result<std::filesystem::path>& folder) {
    return folder.ok() ? folder.value() : std::filesystem::path();
}

}  // namespace

int run(int argc, char** argv) {
    trace_startup("main");
    const auto& inputs = app_inputs();
    if (!inputs.ok()) {
        print_error_line(config_failure_line(inputs.error()));
        return 1;
    }
    auto config = parse_kelo_config(inputs.value().config);
    if (!config.ok()) {
        print_error_line(config_failure_line(config.error()));
        return 1;
    }
    auto manifest = parse_manifest(inputs.value().manifest);
    if (!manifest.ok()) {
        print_error_line(manifest_failure_line(manifest.error()));
        return 1;
    }
    // On this desktop the identifier is the app's identity (its bus name, launcher entry and
    // window class), so its folders and its login item go by it: apps side by side stay apart.
    config.value().use_bundle_identity = true;
    config.value().extra_init_script = injected_files_script(inputs.value().injected_script, inputs.value().injected_style);
    // The login item at every start, before anything else: a second launch that hands over
    // to the running instance brings it up to date as well.
    manage_login_item(manifest.value(), config.value().launch_at_login);
    if (config.value().windows.empty()) {
        print_error_line(kNoWindowMessage);
        return 1;
    }

    const std::filesystem::path data = folder_or_empty(app_data_folder(manifest.value()));
    const std::filesystem::path cache = folder_or_empty(user_cache_dir());
    const WindowConfig& first = config.value().windows.front();
    HostOptions options{
        .application_id = manifest.value().identifier,
        .product_name = manifest.value().product_name,
        .icon = inputs.value().icon,
        .single_instance = !config.value().multi_instance,
        .window_state_file = data.empty() ? data : data / "window-state.json",
        .restore_flags = first.fullscreen ? WindowStateFlags::only_fullscreen() : WindowStateFlags::geometry(),
        .web_data = web_data_settings(config.value()),
        .web_data_folder = data.empty() ? data : data / "webdata",
        .web_cache_folder = cache.empty() ? cache : cache / manifest.value().identifier,
        // Incognito remembers nothing on disk, these answers included.
        .site_permissions_file =
            data.empty() || first.incognito ? std::filesystem::path() : data / "site-permissions.json",
    };
    trace_startup("configuration read");
    auto host = create_desktop_host(argc, argv, std::move(options));
    Application application(host->desktop(), std::move(manifest).value(), std::move(config).value());
    // Nothing the app holds is freed before the process ends: a download may still be running on its thread.
    std::exit(host->run(application));
}

}  // namespace kelo
