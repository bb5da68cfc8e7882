/*
 * Runs the URL parser against two JSON suites read from KELO_TESTDATA_DIR/url, then adds
 * hand-written cases for host kinds, ports, failure reasons, ill-formed UTF-8, international
 * domains and origins. Each suite file first goes through replace_lone_surrogate_escapes, so
 * nlohmann::json accepts strings written for JavaScript. A check_*_entry function then checks each
 * entry and returns an empty string on success, or a list of problems joined by "; ". The
 * known-failure maps let listed entries fail quietly, and a listed entry that passes is reported
 * so the list can shrink.
 */
#include "util/url/url.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>

namespace {

using kelo::HostKind;
using kelo::Url;
using nlohmann::json;

// The suites are JSON written for JavaScript, where a string may hold a lone
// surrogate; the URL API reads such a string as U+FFFD, and so does this.
std::string replace_lone_surrogate_escapes(const std::string& text) {
    const auto escape_at = [&text](std::size_t i, unsigned& value) {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
        value = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
            const char c = text[k];
            const int digit = c >= '0' && c <= '9'                     ? c - '0'
                              : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                       : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return true;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned value = 0;
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
            out.append(text, i, 2);  // keeps "\\u" from reading as an escape
            i += 2;
        } else if (escape_at(i, value) && value >= 0xD800 && value <= 0xDFFF) {
            unsigned low = 0;
            if (value <= 0xDBFF && escape_at(i + 6, low) && low >= 0xDC00 && low <= 0xDFFF) {
                out.append(text, i, 12);
                i += 12;
            } else {
                out += "\\uFFFD";
                i += 6;
            }
        } else {
            out += text[i++];
        }
    }
    return out;
}

// A missing file records a failure but goes on. The empty text then reaches json::parse, which
// throws on empty input and so ends the test.
json load_suite(const char* name) {
    const std::string path = std::string(KELO_TESTDATA_DIR) + "/url/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) ADD_FAILURE() << "cannot open " << path;
    std::stringstream text;
    text << file.rdbuf();
    return json::parse(replace_lone_surrogate_escapes(text.str()));
}

// Names an entry as <input>, adding " against <base>" when the base is a string. This exact text
// is the key into kUrlKnownFailures.
std::string show(const std::string& input, const json& base) {
    std::string text = "<" + input + ">";
    if (base.is_string()) text += " against <" + base.get<std::string>() + ">";
    return text;
}

// Entries allowed to fail, keyed by show(input, base), with why. A listed entry
// that passes fails the test, so the list only shrinks.
const std::map<std::string, std::string> kUrlKnownFailures = {};

// Returns "" when the entry holds. A string base is parsed first, and a failing base is acceptable
// only for an entry that expects failure. An expected failure must fail both with the base and
// alone. Otherwise, each getter named in the entry must match, and the href must parse back to
// itself.
std::string check_url_entry(const json& test) {
    const std::string input = test.at("input");
    std::optional<Url> base;
    if (test.at("base").is_string()) {
        base = Url::try_parse(test.at("base").get<std::string>());
        if (!base) return test.value("failure", false) ? "" : "base failed to parse";
    }
    // Passes the parsed base by pointer, or nullptr when the entry's base is not a string.
    const auto url = Url::try_parse(input, base ? &*base : nullptr);
    if (test.value("failure", false)) {
        if (url) return "parsed as <" + url->href() + ">, expected failure";
        // Used as a base itself, the input must fail too.
        if (Url::try_parse(input)) return "parsed without a base, but must fail as a base";
        return "";
    }
    if (!url) return "failed to parse";
    std::string problems;
    // Getter names paired with their values. Only the keys the entry actually holds are compared.
    const std::pair<const char*, std::string> actual[] = {
        {"href", url->href()},         {"protocol", url->protocol()}, {"username", url->username()},
        {"password", url->password()}, {"host", url->host()},         {"hostname", url->hostname()},
        {"port", url->port()},         {"pathname", url->pathname()}, {"search", url->search()},
        {"hash", url->hash()},         {"origin", url->origin()},
    };
    for (const auto& [key, value] : actual) {
        if (!test.contains(key)) continue;  // origin is optional
        const std::string expected = test.at(key);
        if (value != expected) problems += std::string(key) + " is <" + value + ">, expected <" + expected + ">; ";
    }
    // The round trip shows serialisation is stable. Parsing the href alone must give the same
    // href.
    const auto reparsed = Url::try_parse(url->href());
    if (!reparsed || reparsed->href() != url->href()) problems += "href does not reparse to itself; ";
    return problems;
}

TEST(UrlConformance, UrlTestData) {
    const json suite = load_suite("urltestdata.json");
    std::size_t total = 0, passed = 0;
    for (const json& test : suite) {
        // Non-object entries are skipped and not counted.
        if (!test.is_object()) continue;
        ++total;
        const std::string name = show(test.at("input"), test.at("base"));
        const std::string problem = check_url_entry(test);
        const auto known = kUrlKnownFailures.find(name);
        if (problem.empty()) {
            ++passed;
            EXPECT_EQ(known, kUrlKnownFailures.end()) << name << " passes but is listed as a known failure";
        } else if (known == kUrlKnownFailures.end()) {
            ADD_FAILURE() << name << ": " << problem;
        }
    }
    std::printf("urltestdata: %zu/%zu passed\n", passed, total);
    // The lower bound stops a truncated or wrong suite file from passing with only a few entries.
    EXPECT_GT(total, 800u);
}

// Keyed by the raw input string, unlike the URL map, which is keyed by show().
const std::map<std::string, std::string> kIdnaKnownFailures = {};

// Percent-encodes what would otherwise end the host.
std::string encode_host_ending(const std::string& input) {
    std::string out;
    for (char c : input) {
        switch (c) {
            case ':': out += "%3A"; break;
            case '/': out += "%2F"; break;
            case '?': out += "%3F"; break;
            case '#': out += "%23"; break;
            case '\\': out += "%5C"; break;
            default: out += c;
        }
    }
    return out;
}

// A null output means the domain must be rejected. Otherwise host, hostname, pathname and the full
// href must all match, which also catches input that spilled out of the host into the path.
std::string check_idna_entry(const json& test) {
    const std::string input = test.at("input");
    const auto url = Url::try_parse("https://" + encode_host_ending(input) + "/x");
    if (test.at("output").is_null()) return url ? "host <" + url->host() + ">, expected failure" : "";
    const std::string output = test.at("output");
    if (!url) return "failed, expected <" + output + ">";
    if (url->host() != output || url->hostname() != output || url->pathname() != "/x" ||
        url->href() != "https://" + output + "/x")
        return "href <" + url->href() + ">, expected host <" + output + ">";
    return "";
}

TEST(UrlConformance, IdnaTestV2) {
    const json suite = load_suite("IdnaTestV2.json");
    std::size_t total = 0, passed = 0;
    for (const json& test : suite) {
        if (!test.is_object() || test.at("input").get<std::string>().empty()) continue;
        ++total;
        const std::string input = test.at("input");
        const std::string problem = check_idna_entry(test);
        const auto known = kIdnaKnownFailures.find(input);
        if (problem.empty()) {
            ++passed;
            EXPECT_EQ(known, kIdnaKnownFailures.end()) << input << " passes but is listed as a known failure";
        } else if (known == kIdnaKnownFailures.end()) {
            ADD_FAILURE() << "<" << input << ">: " << problem;
        }
    }
    std::printf("IdnaTestV2: %zu/%zu passed\n", passed, total);
    EXPECT_GT(total, 2000u);
}

// One expected classification. port holds an explicit non-default port and is nullopt when the
// port is absent or the default.
struct ShapeCase {
    const char* input;
    HostKind host_kind;
    std::optional<std::uint16_t> port;
    bool special;
    bool opaque_path;
};

TEST(Url, ClassifiesHostPortAndPath) {
    const ShapeCase cases[] = {
        {"https://Example.COM/", HostKind::Domain, std::nullopt, true, false},
        {"https://example.com:443/", HostKind::Domain, std::nullopt, true, false},  // default port
        {"https://example.com:8443/", HostKind::Domain, 8443, true, false},
        {"sc://h:443/", HostKind::Opaque, 443, false, false},  // no default port outside special schemes
        {"http://0x7F.1/", HostKind::IPv4, std::nullopt, true, false},
        {"ws://[::1]:80/", HostKind::IPv6, std::nullopt, true, false},
        {"file:///etc/hosts", HostKind::Empty, std::nullopt, true, false},
        {"file://localhost/etc", HostKind::Empty, std::nullopt, true, false},
        {"sc:///p", HostKind::Empty, std::nullopt, false, false},
        {"sc:/p", HostKind::None, std::nullopt, false, false},
        {"mailto:someone@example.com", HostKind::None, std::nullopt, false, true},
    };
    for (const ShapeCase& c : cases) {
        // Tags every failure in this iteration with the input.
        SCOPED_TRACE(c.input);
        const auto url = Url::try_parse(c.input);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->host_kind(), c.host_kind);
        EXPECT_EQ(url->port_number(), c.port);
        EXPECT_EQ(url->is_special(), c.special);
        EXPECT_EQ(url->has_opaque_path(), c.opaque_path);
    }
}

TEST(Url, SaysWhyParsingFailed) {
    const std::pair<const char*, const char*> cases[] = {
        {"example.com/path", "relative URL without a base"},
        {"http://a:65536/", "invalid port number"},
        {"http://a:8o/", "invalid port number"},
        {"http://1.2.3.256/", "invalid IPv4 address"},
        {"http://1.2.3.4.5/", "invalid IPv4 address"},
        {"http://[::1/", "invalid IPv6 address"},
        {"http://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
        {"http://a\u200Db/", "invalid international domain name"},  // joiner without a virama
        {"http://a%2Fb/", "invalid domain character"},
        {"sc://a b/", "invalid host character"},
        {"http://?q", "empty host"},
        {"http://:80/", "empty host"},
        {"http://user@/", "empty host"},
    };
    for (const auto& [input, reason] : cases) {
        // parse returns a result carrying an error message, unlike try_parse, which returns an
        // optional.
        const auto result = Url::parse(input);
        ASSERT_TRUE(!result.ok()) << input;
        EXPECT_EQ(result.error().message, reason) << input;
    }
}

// In a path, bytes that are not valid UTF-8 become U+FFFD, percent-encoded as %EF%BF%BD. In a
// host, raw or percent-encoded, such bytes make parsing fail.
TEST(Url, ReadsIllFormedUtf8AsReplacementCharacters) {
    const std::pair<std::string, std::string> paths[] = {
        {"http://h/\xFF", "/%EF%BF%BD"},
        {"http://h/\xE2\x82", "/%EF%BF%BD"},                        // truncated sequence: one replacement
        {"http://h/\xE2\x82\xAC", "/%E2%82%AC"},                    // well formed
        {"http://h/\xED\xA0\x80", "/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // encoded surrogate
        {"http://h/\xC0\xAF", "/%EF%BF%BD%EF%BF%BD"},               // overlong
    };
    for (const auto& [input, pathname] : paths) {
        const auto url = Url::try_parse(input);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->pathname(), pathname);
    }
    EXPECT_FALSE(Url::try_parse("http://\xFF/"));
    EXPECT_FALSE(Url::try_parse("http://%FF/"));
}

// Domains whose handling the suites leave uncovered, checked against another
// UTS #46 implementation.
TEST(Url, MapsInternationalDomains) {
    // A nullptr marks a domain that must be rejected. Otherwise the value is the expected ASCII
    // hostname.
    const std::pair<const char*, const char*> cases[] = {
        {"\u00E4$x", "xn--$x-uia"},                                             // ASCII punctuation beside non-ASCII
        {"a=\u0338b", "xn--ab-miv"},                                            // "=" and U+0338 compose to U+2260
        {"-\u2603-", "xn-----fsx"},                                             // hyphens at both ends are allowed
        {"\u2603\u200Ca", nullptr},                                             // non-joiner after a symbol
        {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC", "xn--mgba3gch31f060k"},  // non-joiner in Persian
        {"a.\u0645\u062B\u0627\u0644", "a.xn--mgbh0fb"},
        {"1.\u0645\u062B\u0627\u0644", nullptr},  // a label starting with a digit in a bidi domain
        {"\u062712", "xn--12-btd"},               // right-to-left label ending in digits
        {"\u06271\u0662", nullptr},               // European and Arabic digits mixed
        {"\u0627-\u0628", "xn----ymce"},
        {"\u0627\u0628-", nullptr},          // right-to-left label ending in a hyphen
        {"a\u0628c", nullptr},               // left-to-right label holding a right-to-left letter
        {"\u10A0.com", "xn--rkj.com"},       // Georgian capital, mapped since Unicode 16
        {"\U000323B0.com", "xn--031o.com"},  // ideograph of Unicode 17
        {"x\u00ADx", "xx"},                  // soft hyphen is ignored
        {"\u2603aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         "xn--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-nu07c"},  // past 63
    };
    for (const auto& [domain, ascii] : cases) {
        const auto url = Url::try_parse(std::string("https://") + domain + "/");
        if (!ascii) {
            // gtest evaluates the streamed message only when the expectation fails, that is only
            // when url holds a value, so hostname() is never called on an empty optional.
            EXPECT_FALSE(url) << domain << " gave " << url->hostname();
            continue;
        }
        ASSERT_TRUE(url) << domain;
        EXPECT_EQ(url->hostname(), ascii);
    }
}

TEST(Url, GivesOrigins) {
    // The scheme is lowercased and the default port dropped. A blob URL takes the origin of the
    // URL inside it. A file URL, an unparsable inner URL and a non-special scheme all give an
    // opaque origin, serialised as "null".
    const std::pair<const char*, const char*> cases[] = {
        {"HTTP://Example.com:80/x", "http://example.com"},
        {"wss://h:444/", "wss://h:444"},
        {"blob:https://a.example:8443/uuid", "https://a.example:8443"},
        {"blob:file:///x", "null"},
        {"blob:not a url", "null"},
        {"file:///x", "null"},
        {"sc://h/", "null"},
    };
    for (const auto& [input, origin] : cases) {
        const auto url = Url::try_parse(input);
        ASSERT_TRUE(url) << input;
        EXPECT_EQ(url->origin(), origin) << input;
    }
}

}  // namespace
