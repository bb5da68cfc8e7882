/*
 * Keeps the user's remembered site-permission answers in a map keyed by origin, permission kind
 * and a "within" context, and mirrors the map to a JSON state file. load replaces the map with
 * what the file holds. remember, forget and forget_all change the map first and then rewrite the
 * whole file through save. decide, state and allowed_any only read the map, and an empty file path
 * keeps everything in memory.
 */
#include "app/consent/permission_answers.h"

#include <nlohmann/json.hpp>

#include "util/log.h"
#include "util/state_files.h"

namespace kelo {

namespace {

// Written as "format" by save and required to match on read; a file with any other value is
// treated as damaged.
constexpr int kFormat = 1;

// The answers in a file this app wrote; nothing when it is not one.
std::optional<std::map<std::tuple<std::string, SitePermission, std::string>, bool>> parse(const std::string& text) {
    // Parsing without exceptions: invalid JSON yields a discarded value, which is not an object
    // and is rejected on the next line.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    // A missing "format" reads as 0 and is rejected.
    if (!document.is_object() || document.value("format", 0) != kFormat) return std::nullopt;
    const auto list = document.find("answers");
    if (list == document.end() || !list->is_array()) return std::nullopt;
    std::map<std::tuple<std::string, SitePermission, std::string>, bool> answers;
    for (const nlohmann::json& item : *list) {
        // A single malformed item, including one with an empty origin, rejects the whole file.
        if (!item.is_object()) return std::nullopt;
        const auto origin = item.find("origin");
        const auto permission = item.find("permission");
        const auto allowed = item.find("allowed");
        if (origin == item.end() || !origin->is_string() || origin->get<std::string>().empty() ||
            permission == item.end() || !permission->is_string() || allowed == item.end() || !allowed->is_boolean())
            return std::nullopt;
        const auto kind = permission_from_key(permission->get<std::string>());
        // A kind from a later version is kept out, not the whole file.
        if (!kind) continue;
        // An absent "within" becomes the empty string, which is the key used for answers not tied
        // to a context.
        std::string within;
        if (const auto found = item.find("within"); found != item.end()) {
            if (!found->is_string()) return std::nullopt;
            within = found->get<std::string>();
        }
        // A later entry with the same key overwrites an earlier one.
        answers[{origin->get<std::string>(), *kind, within}] = allowed->get<bool>();
    }
    return answers;
}

}  // namespace

PermissionAnswers::PermissionAnswers(std::filesystem::path file) : file_(std::move(file)) {}

void PermissionAnswers::load() {
    // The map is cleared first, so any failure below leaves no answers rather than old ones.
    answers_.clear();
    if (file_.empty()) return;
    const auto text = read_state_file(file_, kFileLimit);
    if (!text.ok()) {
        log_line("Could not read the site permissions, asking again: " + text.error().message);
        return;
    }
    // A read that succeeds but holds no text starts empty without a message.
    if (!text.value()) return;
    auto answers = parse(*text.value());
    if (!answers) {
        log_line("The site permissions file " + file_.string() + " is damaged; asking again");
        return;
    }
    answers_ = std::move(*answers);
}

// An ask with no kinds is refused. Any remembered refusal refuses the whole ask; the result is
// true only when every kind is remembered as allowed, and nothing, meaning ask the user,
// otherwise. For example, camera allowed with microphone unknown gives nothing, and microphone
// refused gives false.
std::optional<bool> PermissionAnswers::decide(const PermissionAsk& ask) const {
    if (ask.kinds.empty()) return false;
    bool all_allowed = true;
    for (SitePermission kind : ask.kinds) {
        const auto found = answers_.find({ask.origin, kind, ask.within});
        if (found != answers_.end() && !found->second) return false;
        all_allowed &= found != answers_.end();
    }
    if (all_allowed) return true;
    return std::nullopt;
}

PermissionState PermissionAnswers::state(const std::string& origin, SitePermission kind) const {
    // Looks only at answers with an empty "within", so answers given within a context never show
    // here.
    const auto found = answers_.find({origin, kind, ""});
    if (found == answers_.end()) return PermissionState::prompt;
    return found->second ? PermissionState::granted : PermissionState::denied;
}

// Only granted counts; a kind still at prompt does not.
bool PermissionAnswers::allowed_any(const std::string& origin, std::initializer_list<SitePermission> kinds) const {
    for (SitePermission kind : kinds)
        if (state(origin, kind) == PermissionState::granted) return true;
    return false;
}

Status PermissionAnswers::remember(const PermissionAsk& ask, bool allowed) {
    // An ask without an origin changes nothing and writes nothing.
    if (ask.origin.empty()) return Error{"an answer needs the origin it is for"};
    // Every kind in the ask gets the same answer. The map is changed before saving, so the answer
    // holds for this run even if the write fails.
    for (SitePermission kind : ask.kinds) answers_[{ask.origin, kind, ask.within}] = allowed;
    return save();
}

Status PermissionAnswers::forget(const RememberedAnswer& answer) {
    // Erasing an absent key is harmless, and the file is rewritten either way.
    answers_.erase({answer.origin, answer.kind, answer.within});
    return save();
}

Status PermissionAnswers::forget_all() {
    answers_.clear();
    return save();
}

std::vector<RememberedAnswer> PermissionAnswers::list() const {
    std::vector<RememberedAnswer> list;
    // The list comes out in the map's key order: by origin, then kind, then context.
    for (const auto& [key, allowed] : answers_)
        list.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), allowed});
    return list;
}

Status PermissionAnswers::save() const {
    // With no file path nothing is written, and the call reports success.
    if (file_.empty()) return {};
    nlohmann::json answers = nlohmann::json::array();
    for (const auto& [key, allowed] : answers_) {
        nlohmann::json item = {{"origin", std::get<0>(key)},
                               {"permission", std::string(permission_key(std::get<1>(key)))},
                               {"allowed", allowed}};
        // "within" is written only when it is non-empty, which matches the empty default that
        // parse applies.
        if (!std::get<2>(key).empty()) item["within"] = std::get<2>(key);
        answers.push_back(std::move(item));
    }
    const nlohmann::json document = {{"format", kFormat}, {"answers", std::move(answers)}};
    // The whole file is rewritten with a two-space indent and a final newline.
    return write_state_file(file_, document.dump(2) + "\n");
}

}  // namespace kelo
