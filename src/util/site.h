#pragma once

#include <string>
#include <string_view>

#include "util/url/url.h"

namespace kelo {

// The part of `host` (as a URL serializes it) that one party registered, by the Public Suffix
// List: "example.co.uk" for "www.example.co.uk", "myapp.vercel.app" for itself. An IP address,
// a single label such as "localhost", and a host that is itself a public suffix stand whole.
std::string registrable_domain(std::string_view host);

// Schemeful same site: the same scheme and the same registrable domain, whatever the ports.
// An opaque origin is the same site as nothing.
bool same_site(const Url& a, const Url& b);

}  // namespace kelo
