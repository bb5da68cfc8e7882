/*
 * Implements the Url getters as serializations of the stored fields, plus the two parse entry
 * points. Both entry points hand a default Url to UrlParser::run and keep it only when run returns
 * no error text.
 */
#include "util/url/url.h"

#include "util/url/parser.h"

namespace kelo {

std::string Url::href() const {
    std::string out;
    // Sums every part and adds 16 for the separators and the port digits.
    out.reserve(scheme_.size() + username_.size() + password_.size() + host_.size() + path_.size() +
                (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0) + 16);
    out += scheme_;
    out += ':';
    if (host_kind_ != HostKind::None) {
        out += "//";
        // The '@' is written when either credential is nonempty; a password alone gives ":pw@"
        // after an empty user name.
        if (!username_.empty() || !password_.empty()) {
            out += username_;
            if (!password_.empty()) {
                out += ':';
                out += password_;
            }
            out += '@';
        }
        out += host_;
        if (port_) {
            out += ':';
            out += std::to_string(*port_);
        }
    } else if (!opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') {
        // Without this "/." a first empty segment would read back as a host.
        out += "/.";
    }
    out += path_;
    if (query_) {
        out += '?';
        out += *query_;
    }
    if (fragment_) {
        out += '#';
        out += *fragment_;
    }
    return out;
}

std::string Url::origin() const {
    if (scheme_ == "blob") {
        const auto inner = try_parse(path_);
        if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
        return "null";
    }
    if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" || scheme_ == "ftp")
        return scheme_ + "://" + host();
    return "null";
}

std::string Url::protocol() const { return scheme_ + ':'; }

std::string Url::host() const {
    if (!port_) return host_;
    return host_ + ':' + std::to_string(*port_);
}

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::search() const {
    // A query that is present but empty reads as "", the same as an absent one; has_query tells
    // them apart.
    if (!query_ || query_->empty()) return {};
    return '?' + *query_;
}

std::string Url::hash() const {
    if (!fragment_ || fragment_->empty()) return {};
    return '#' + *fragment_;
}

Result<Url> Url::parse(std::string_view input, const Url* base) {
    Url url;
    if (const char* error = UrlParser::run(input, base, url)) return Error{error};
    return url;
}

std::optional<Url> Url::try_parse(std::string_view input, const Url* base) {
    Url url;
    // Any non-null error text means failure, and the message is dropped.
    if (UrlParser::run(input, base, url)) return std::nullopt;
    return url;
}

}  // namespace kelo
