#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "util/error.h"

namespace kelo {

// A command's argument object, read key by key into typed values; each failure is
// the text the page's call rejects with.
class Arguments {
public:
    Arguments(std::string command, const nlohmann::json& object) : command_(std::move(command)), object_(object) {}

    Result<std::string> text(const char* key) const;
    Result<double> number(const char* key) const;
    Result<bool> flag(const char* key) const;
    Result<std::uint8_t> byte(const char* key) const;
    // Absent and null both mean absent.
    Result<std::optional<std::int64_t>> optional_integer(const char* key) const;
    Result<std::optional<std::string>> optional_text(const char* key) const;
    // An object with these string members, each required unless listed as optional.
    Result<nlohmann::json> record(const char* key, std::initializer_list<const char*> required_strings,
                                  std::initializer_list<const char*> optional_strings,
                                  std::initializer_list<const char*> optional_flags = {}) const;

private:
    const nlohmann::json* find(const char* key) const;
    Error missing(const char* key) const;
    Error invalid(const char* key, const std::string& reason) const;

    std::string command_;
    const nlohmann::json& object_;
};

// How a JSON value is named in a reason: `string "abc"`, `integer `5``, `null`, ...
std::string describe_json(const nlohmann::json& value);

}  // namespace kelo
