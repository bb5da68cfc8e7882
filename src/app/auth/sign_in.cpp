/*
 * Decides how the app answers a server's authentication or certificate challenge, and builds the
 * wording of the sign-in dialog. answer_challenge first compares the challenging host with the
 * configured one through same_host, and only then picks an answer from the challenge kind and the
 * two sign-in flags.
 */
#include "app/auth/sign_in.h"

#include <algorithm>

namespace kelo {

namespace {

// Strips every trailing dot, so "example.com.." becomes "example.com"; a host made only of dots
// becomes empty.
std::string_view without_trailing_dots(std::string_view host) {
    while (host.ends_with('.')) host.remove_suffix(1);
    return host;
}

// Lowers ASCII letters only; every other byte, including UTF-8 bytes, is compared as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool same_host(std::string_view a, std::string_view b) {
    a = without_trailing_dots(a);
    b = without_trailing_dots(b);
    // The four-iterator std::equal also compares lengths, so "a.com" and "a.co" differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return lower(x) == lower(y); });
}

ChallengeAnswer answer_challenge(const SignIn& sign_in, std::string_view host, Challenge challenge) {
    // An empty host is never answered, even when the configured host is empty too.
    if (host.empty() || !same_host(host, sign_in.host)) return ChallengeAnswer::Default;
    if (challenge == Challenge::ServerCertificate && sign_in.ignore_certificate_errors)
        return ChallengeAnswer::AcceptCertificate;
    if (challenge == Challenge::HttpBasic && sign_in.basic_auth) return ChallengeAnswer::AskUser;
    return ChallengeAnswer::Default;
}

SignInTexts sign_in_texts(std::string_view host, const std::optional<std::string>& realm, bool retry) {
    SignInTexts texts;
    // For example, host "intranet" with retry set gives "Couldn't Sign In to intranet".
    texts.message = (retry ? "Couldn't Sign In to " : "Sign In to ") + std::string(host);
    // retry takes precedence, so the realm is not shown after a refusal; an empty realm is treated
    // like none.
    if (retry)
        texts.informative = "The username or password was incorrect. Try again.";
    else if (realm && !realm->empty())
        texts.informative = "Enter the username and password for " + *realm + ".";
    else
        texts.informative = "Enter the username and password for this server.";
    return texts;
}

}  // namespace kelo
