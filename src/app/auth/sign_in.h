#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/desktop/window_plan.h"

namespace kelo {

enum class Challenge { HttpBasic, ServerCertificate, Other };

enum class ChallengeAnswer {
    Default,            // as if nobody were asked: no credentials, no exception
    AcceptCertificate,  // trust the server's certificate for this host
    AskUser,            // the sign-in dialog
};

// Host names equal but for case and trailing dots.
bool same_host(std::string_view a, std::string_view b);

// Only the configured host is ever answered: other sites and embedded content get the default.
ChallengeAnswer answer_challenge(const SignIn& sign_in, std::string_view host, Challenge challenge);

struct SignInTexts {
    std::string message;
    std::string informative;
};

// The dialog's texts; `retry` after the server refused what was entered.
SignInTexts sign_in_texts(std::string_view host, const std::optional<std::string>& realm, bool retry);

}  // namespace kelo
