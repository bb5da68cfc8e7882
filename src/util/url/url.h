#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace kelo {

enum class HostKind { None, Domain, IPv4, IPv6, Opaque, Empty };

// A URL as the WHATWG URL Standard defines it. The getters return what the
// URL API's attributes of the same names return.
class Url {
public:
    // The API URL parser: leading and trailing C0 controls and spaces are
    // stripped, tabs and newlines removed. Ill-formed UTF-8 reads as U+FFFD. An error's
    // message is short and lower case, e.g. "invalid port number".
    static Result<Url> parse(std::string_view input, const Url* base = nullptr);
    static std::optional<Url> try_parse(std::string_view input, const Url* base = nullptr);

    std::string href() const;
    std::string origin() const;  // "null" when the origin is opaque
    std::string protocol() const;
    std::string username() const { return username_; }
    std::string password() const { return password_; }
    std::string host() const;
    std::string hostname() const { return host_; }
    // The host as a connection names it: an IPv6 address without its brackets.
    std::string bare_hostname() const {
        return host_kind_ == HostKind::IPv6 && host_.size() >= 2 ? host_.substr(1, host_.size() - 2) : host_;
    }
    std::string port() const;
    std::string pathname() const { return path_; }
    std::string search() const;
    std::string hash() const;

    const std::string& scheme() const { return scheme_; }  // without ':'
    HostKind host_kind() const { return host_kind_; }
    std::optional<std::uint16_t> port_number() const { return port_; }  // explicit non-default port
    bool has_opaque_path() const { return opaque_path_; }
    bool is_special() const { return special_; }
    bool has_query() const { return query_.has_value(); }        // "?" present, perhaps with nothing after
    bool has_fragment() const { return fragment_.has_value(); }  // "#" present, perhaps with nothing after

    // The same URL without user name, password and fragment, as a Referer carries it.
    Url without_credentials_and_fragment() const {
        Url copy = *this;
        copy.username_.clear();
        copy.password_.clear();
        copy.fragment_.reset();
        return copy;
    }

    // Equal when the serializations, fragments included, are equal.
    friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

private:
    friend class UrlParser;
    Url() = default;  // only a parse makes a Url

    std::string scheme_;
    std::string username_;
    std::string password_;
    std::string host_;  // serialized; meaningful unless host_kind_ is None
    HostKind host_kind_ = HostKind::None;
    std::optional<std::uint16_t> port_;
    // An opaque path as is, otherwise the segments each preceded by "/".
    std::string path_;
    bool opaque_path_ = false;
    bool special_ = false;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace kelo
