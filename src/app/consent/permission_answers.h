#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/consent/site_permission.h"
#include "util/error.h"

namespace kelo {

// One answer the user gave, kept for the next time the site asks.
struct RememberedAnswer {
    std::string origin;
    SitePermission kind;
    std::string within;
    bool allowed = false;
};

// What the page is told when it asks what it may do.
enum class PermissionState { granted, denied, prompt };

// The user's answers by origin and kind, in one state file of the data folder; with no file, for this run only.
class PermissionAnswers {
public:
    explicit PermissionAnswers(std::filesystem::path file = {});

    // Reads the file; a missing one is no answers, a damaged one is reported and read as none.
    void load();
    // Allow when every kind asked for was allowed, deny when one was denied; nothing while one is unanswered.
    std::optional<bool> decide(const PermissionAsk& ask) const;
    PermissionState state(const std::string& origin, SitePermission kind) const;
    bool allowed_any(const std::string& origin, std::initializer_list<SitePermission> kinds) const;

    // Each change is written at once.
    Status remember(const PermissionAsk& ask, bool allowed);
    Status forget(const RememberedAnswer& answer);
    Status forget_all();
    std::vector<RememberedAnswer> list() const;

    // Far more than the answers a person gives.
    static constexpr std::size_t kFileLimit = 256 * 1024;

private:
    using Key = std::tuple<std::string, SitePermission, std::string>;  // origin, kind, within
    Status save() const;

    std::filesystem::path file_;
    std::map<Key, bool> answers_;
};

}  // namespace kelo
