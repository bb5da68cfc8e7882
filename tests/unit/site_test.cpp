/*
 * Tests registrable_domain against the public suffix list, private suffixes included. Also tests
 * same_site on parsed URLs, where both the scheme and the registrable domain must match.
 */
#include "util/site.h"

#include <gtest/gtest.h>

namespace kelo {
namespace {

TEST(Site, RegistrableDomainByThePublicSuffixList) {
    const std::pair<std::string, std::string> cases[] = {
        {"www.example.com", "example.com"},
        {"example.co.uk", "example.co.uk"},
        {"a.b.example.co.uk", "example.co.uk"},
        {"myapp.vercel.app", "myapp.vercel.app"},  // private suffixes count: each app is a site
        {"x.herokuapp.com", "x.herokuapp.com"},
        {"foo.blogspot.com", "foo.blogspot.com"},
        {"bucket.s3.amazonaws.com", "bucket.s3.amazonaws.com"},
        {"vercel.app", "vercel.app"},  // a suffix itself stands whole
        {"co.uk", "co.uk"},
        {"localhost", "localhost"},
        {"intranet", "intranet"},
        {"127.0.0.1", "127.0.0.1"},
        {"10.1.0.1", "10.1.0.1"},
        {"[::1]", "[::1]"},
        {"[2001:db8::1]", "[2001:db8::1]"},
        {"shop.xn--bcher-kva.de", "xn--bcher-kva.de"},  // IDN hosts as URLs carry them
        {"a.xn--55qx5d.cn", "a.xn--55qx5d.cn"},        // 公司.cn is a suffix
        {"www.example.com.", "example.com."},
        {"WWW.Example.COM", "example.com"},
        {"deep.unlisted-tld", "deep.unlisted-tld"},
        {"", ""},
    };
    for (const auto& [host, expected] : cases) EXPECT_EQ(registrable_domain(host), expected) << host;
}

// Hosts under one private suffix such as vercel.app or herokuapp.com are each their own site,
// while subdomains under an ordinary registrable domain share one.
TEST(Site, SchemefulSameSite) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://mail.example.com/inbox", "https://cdn.example.com:8443/f.pdf", true},
        {"https://example.com/", "http://example.com/", false},  // the scheme counts
        {"https://myapp.vercel.app/", "https://evil.vercel.app/", false},
        {"https://a.co.nz/", "https://b.co.nz/", false},
        {"https://a.example.co.nz/", "https://b.example.co.nz/", true},
        {"https://x.herokuapp.com/", "https://y.herokuapp.com/", false},
        {"https://foo.blogspot.com/", "https://bar.blogspot.com/", false},
        {"https://bucket.s3.amazonaws.com/", "https://other.s3.amazonaws.com/", false},
        {"https://www.example.co.uk/", "https://files.example.co.uk/", true},
        {"https://example.co.uk/", "https://other.co.uk/", false},
        {"http://127.0.0.1:8741/", "http://127.0.0.1:9000/", true},  // ports do not
        {"http://127.0.0.1/", "http://127.0.0.2/", false},
        {"http://10.0.0.1/", "http://10.1.0.1/", false},
        {"http://127.0.0.1/", "http://localhost/", false},
        {"http://localhost:1/", "http://localhost:2/", true},
        {"http://[::1]:1/", "http://[::1]:2/", true},
        {"http://[::1]/", "http://127.0.0.1/", false},
        {"https://bücher.de/", "https://shop.xn--bcher-kva.de/", true},
        {"https://a.公司.cn/", "https://b.公司.cn/", false},
        {"https://example.com./", "https://example.com/", false},
        {"blob:https://app.example.com/0b9f", "https://example.com/", true},
        {"kelo://localhost/index.html", "kelo://localhost/index.html", false},  // opaque origins
        {"data:text/plain,x", "https://example.com/", false},
    };
    // A blob URL counts by the origin inside it, and a trailing dot splits a site from its
    // undotted form. Loopback IPv4, loopback IPv6 and localhost are three different sites.
    for (const auto& c : cases) {
        // Every URL must parse, so a false result below is a same_site answer, not a parse
        // failure.
        const auto a = Url::try_parse(c.a), b = Url::try_parse(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        // Both argument orders are checked, so same_site must be symmetric.
        EXPECT_EQ(same_site(*a, *b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(same_site(*b, *a), c.same) << c.b << " " << c.a;
    }
}

}  // namespace
}  // namespace kelo
