/*
 * Tests the sign-in rules: which host and challenge kinds get an answer, and the wording of the
 * password dialog for a realm or a retry.
 */
#include <gtest/gtest.h>

#include "app/auth/sign_in.h"

namespace kelo {
namespace {

TEST(SignIn, AnswersOnlyTheConfiguredHostAndOnlyWhatIsTurnedOn) {
    using enum Challenge;
    using enum ChallengeAnswer;
    // Written with capitals and a trailing dot so the cases below show that the host match ignores
    // case and trailing dots, since "INTRANET.example.." still matches.
    const SignIn both{.host = "Intranet.Example.", .basic_auth = true, .ignore_certificate_errors = true};
    const SignIn basic{.host = "intranet.example", .basic_auth = true};
    const SignIn certificates{.host = "intranet.example", .ignore_certificate_errors = true};
    const struct {
        const SignIn& sign_in;
        const char* host;
        Challenge challenge;
        ChallengeAnswer expected;
    } cases[] = {
        {both, "intranet.example", HttpBasic, AskUser},
        {both, "INTRANET.example..", ServerCertificate, AcceptCertificate},
        {both, "sub.intranet.example", HttpBasic, Default},
        {both, "example", ServerCertificate, Default},
        {both, "", HttpBasic, Default},
        {both, "intranet.example", Other, Default},
        {basic, "intranet.example", ServerCertificate, Default},
        {certificates, "intranet.example", HttpBasic, Default},
        {certificates, "cdn.example", ServerCertificate, Default},
    };
    // An answer other than Default needs an exact host match and the flag for that challenge
    // turned on. A subdomain, a parent domain, an empty host or an Other challenge all fall back
    // to Default.
    for (const auto& c : cases)
        EXPECT_EQ(answer_challenge(c.sign_in, c.host, c.challenge), c.expected) << c.host << " " << static_cast<int>(c.challenge);
}

TEST(SignIn, DialogTexts) {
    const struct {
        std::optional<std::string> realm;
        bool retry;
        const char* message;
        const char* informative;
    } cases[] = {
        {"Staff", false, "Sign In to intranet.example", "Enter the username and password for Staff."},
        {"", false, "Sign In to intranet.example", "Enter the username and password for this server."},
        {std::nullopt, false, "Sign In to intranet.example", "Enter the username and password for this server."},
        {"Staff", true, "Couldn't Sign In to intranet.example", "The username or password was incorrect. Try again."},
    };
    for (const auto& c : cases) {
        // An empty realm and no realm at all give the same "this server" wording, and retry swaps
        // both texts for the failure wording.
        const SignInTexts texts = sign_in_texts("intranet.example", c.realm, c.retry);
        EXPECT_EQ(texts.message, c.message);
        EXPECT_EQ(texts.informative, c.informative);
    }
}

}  // namespace
}  // namespace kelo
