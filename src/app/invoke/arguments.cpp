/*
 * Reads a command's JSON arguments key by key into typed results, each failure an Error whose text
 * names the key, the command and what was wrong. find is the one lookup every reader goes through,
 * missing and invalid build the two kinds of message, and describe_json with type_error words the
 * value that was found, e.g. "invalid type: string "7", expected a number". Arguments holds a
 * reference to the object, so the object must outlive it.
 */
#include "app/invoke/arguments.h"

#include <limits>

namespace kelo {

namespace {

std::string type_error(const nlohmann::json& value, const char* expected) {
    return "invalid type: " + describe_json(value) + ", expected " + expected;
}

}  // namespace

std::string describe_json(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        // dump keeps the quotes and escapes, so the string abc is described as string "abc".
        case nlohmann::json::value_t::string: return "string " + value.dump();
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case nlohmann::json::value_t::object: return "map";
        case nlohmann::json::value_t::array: return "sequence";
        default: return "value";
    }
}

const nlohmann::json* Arguments::find(const char* key) const {
    // When the argument value is not an object (an array, a string, null), nothing is found, so
    // every required key reports as missing.
    if (!object_.is_object()) return nullptr;
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
}

Error Arguments::missing(const char* key) const {
    return Error{"command " + command_ + " missing required key " + key};
}

Error Arguments::invalid(const char* key, const std::string& reason) const {
    return Error{"invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason};
}

Result<std::string> Arguments::text(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_string()) return invalid(key, type_error(*value, "a string"));
    return value->get<std::string>();
}

Result<double> Arguments::number(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    // is_number accepts integers and floats alike, and get<double> converts, so 5 reads as 5.0.
    if (!value->is_number()) return invalid(key, type_error(*value, "a number"));
    return value->get<double>();
}

Result<bool> Arguments::flag(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_boolean()) return invalid(key, type_error(*value, "a boolean"));
    return value->get<bool>();
}

Result<std::uint8_t> Arguments::byte(const char* key) const {
    static constexpr const char* expected = "an integer from 0 to 255";
    const auto* value = find(key);
    if (!value) return missing(key);
    // A float is refused even when it is whole, so 5.0 fails as a floating point value rather than
    // being read as 5.
    if (!value->is_number_integer()) return invalid(key, type_error(*value, expected));
    // nlohmann stores non-negative integers as unsigned and negative ones as signed, so each kind
    // is compared in its own type; 300 and -1 both fail here with "invalid value" rather than
    // "invalid type".
    const bool in_range = value->is_number_unsigned()
                              ? value->get<std::uint64_t>() <= 255
                              : value->get<std::int64_t>() >= 0 && value->get<std::int64_t>() <= 255;
    if (!in_range) return invalid(key, "invalid value: " + describe_json(*value) + ", expected " + expected);
    // Once in range the value fits int64 whichever way it is stored, so reading it as int64 and
    // narrowing is exact.
    return static_cast<std::uint8_t>(value->get<std::int64_t>());
}

Result<std::optional<std::int64_t>> Arguments::optional_integer(const char* key) const {
    static constexpr const char* expected = "a signed 64-bit integer";
    const auto* value = find(key);
    // An absent key and a null value both give an empty optional, never an error.
    if (!value || value->is_null()) return std::optional<std::int64_t>();
    if (!value->is_number_integer()) return invalid(key, type_error(*value, expected));
    // Only an unsigned value can exceed the int64 maximum; 9223372036854775808 is stored unsigned
    // and refused here.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
        return invalid(key, "invalid value: " + describe_json(*value) + ", expected " + expected);
    return std::optional<std::int64_t>(value->get<std::int64_t>());
}

Result<std::optional<std::string>> Arguments::optional_text(const char* key) const {
    const auto* value = find(key);
    if (!value || value->is_null()) return std::optional<std::string>();
    if (!value->is_string()) return invalid(key, type_error(*value, "a string"));
    return std::optional<std::string>(value->get<std::string>());
}

Result<nlohmann::json> Arguments::record(const char* key, std::initializer_list<const char*> required_strings,
                                         std::initializer_list<const char*> optional_strings,
                                         std::initializer_list<const char*> optional_flags) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_object()) return invalid(key, type_error(*value, "an object"));
    // Members are checked in declaration order; extra members are ignored.
    for (const char* member : required_strings) {
        const auto found = value->find(member);
        // An absent required member gives "missing field" while a present one of the wrong type
        // gives a type error.
        if (found == value->end()) return invalid(key, "missing field `" + std::string(member) + "`");
        if (!found->is_string()) return invalid(key, type_error(*found, "a string"));
    }
    for (const char* member : optional_strings) {
        const auto found = value->find(member);
        // A null optional member passes, as an absent one does.
        if (found != value->end() && !found->is_null() && !found->is_string())
            return invalid(key, type_error(*found, "a string"));
    }
    for (const char* member : optional_flags) {
        const auto found = value->find(member);
        if (found != value->end() && !found->is_null() && !found->is_boolean())
            return invalid(key, type_error(*found, "a boolean"));
    }
    // The whole object is returned, extra members included, so callers read the checked members
    // straight from it.
    return *value;
}

}  // namespace kelo
