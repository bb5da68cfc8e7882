/*
 * Decides which documents configure this program: those stamped into its reserved section, else
 * those compiled in. stamped_inputs decodes the stamp with read_stamp and sorts each entry by name
 * into an AppInputs whose fields are views into the section. app_inputs runs it once and caches
 * the result. It falls back to the embedded documents only when the stamp is blank.
 */
#include "app/stamp/app_inputs.h"

#include "app/config/build_inputs.h"
#include "app/stamp/stamp_format.h"
#include "app/stamp/stamp_section.h"

namespace kelo {

Result<AppInputs> stamped_inputs(std::string_view section) {
    auto entries = read_stamp(section);
    if (!entries.ok()) return entries.error();
    AppInputs inputs;
    // A blank stamp yields default inputs with stamped false, which tells app_inputs to use the
    // compiled-in documents.
    if (!entries.value()) return inputs;
    inputs.stamped = true;
    bool config = false, manifest = false;
    for (const auto& [name, data] : *entries.value()) {
        if (name == kStampConfig) {
            inputs.config = data;
            config = true;
        } else if (name == kStampManifest) {
            inputs.manifest = data;
            manifest = true;
        } else if (name == kStampInjectedScript) {
            inputs.injected_script = data;
        } else if (name == kStampInjectedStyle) {
            inputs.injected_style = data;
        } else if (name == kStampAppIcon) {
            inputs.icon = data;
        } else if (name.starts_with(kStampFrontEndPrefix)) {
            // The prefix is cut off, so "front-end/index.html" is stored under "index.html"; for a
            // repeated path the first data stays, since emplace does not overwrite.
            inputs.front_end.emplace(name.substr(kStampFrontEndPrefix.size()), data);
        } else {
            return Error{"the configuration stamped into this program holds an unknown entry"};
        }
    }
    // The script, style and icon may be absent and stay empty; the config and manifest are
    // required.
    if (!config || !manifest) return Error{"the configuration stamped into this program lacks its kelo.json or manifest"};
    return inputs;
}

const Result<AppInputs>& app_inputs() {
    // A function-local static is initialised once, thread-safely, so the stamp is parsed only on
    // the first call.
    static const Result<AppInputs> inputs = [] {
        auto stamped = stamped_inputs(stamp_section());
        // An error is returned as it is, never replaced by the embedded inputs.
        if (!stamped.ok() || stamped.value().stamped) return stamped;
        return Result<AppInputs>(AppInputs{.config = embedded_kelo_config(),
                                           .manifest = embedded_manifest(),
                                           .injected_script = embedded_injected_script(),
                                           .injected_style = embedded_injected_style(),
                                           .icon = embedded_app_icon()});
    }();
    return inputs;
}

}  // namespace kelo
