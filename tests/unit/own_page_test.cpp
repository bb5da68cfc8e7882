/*
 * Tests the app's own pages, which are shown in place of a site, along with the logic around them.
 * It covers the addresses that name these pages and their retry links, the HTML built from an
 * OwnPage, the waits between automatic retries, and how the end of a renderer process maps to an
 * action. parse_own_page_address must accept only the exact text that own_page_address and
 * own_page_retry_address produce. own_page_html must keep site-supplied text as escaped text.
 * RetrySchedule and ProcessDeaths keep state between calls, so each test drives one instance
 * through an ordered sequence of calls.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "app/window/own_page.h"
#include "app/window/own_page_html.h"
#include "app/window/process_death.h"
#include "app/window/retry_schedule.h"

namespace kelo {
namespace {

// Thirty-two lowercase hex characters; the cases below drop one character or uppercase it to show
// that only this exact form is accepted as an id.
const std::string kId = "0123456789abcdef0123456789abcdef";

TEST(OwnPageAddress, OnlyOurHostsWithAnIdOfOurs) {
    using Role = OwnPageAddress::Role;
    // Pins the exact address shape so the rejected variants below can be written out by hand.
    EXPECT_EQ(own_page_address(OwnPageKind::unreachable, kId), "kelo-page://unreachable/" + kId);
    struct Case {
        std::string address;
        std::optional<Role> role;
    };
    // Only the three generated addresses parse. A trailing slash, a short or uppercase id, an
    // unknown host, an appended query, another scheme or a bare scheme all give nullopt.
    const Case cases[] = {
        {own_page_address(OwnPageKind::unreachable, kId), Role::page},
        {own_page_address(OwnPageKind::stopped, kId), Role::page},
        {own_page_retry_address(kId), Role::retry},
        {"kelo-page://retry/" + kId + "/", std::nullopt},
        {"kelo-page://retry/" + kId.substr(1), std::nullopt},
        {"kelo-page://retry/0123456789ABCDEF0123456789ABCDEF", std::nullopt},
        {"kelo-page://elsewhere/" + kId, std::nullopt},
        {"kelo-page://retry/" + kId + "?to=https://evil.example", std::nullopt},
        {"kelo://localhost/retry/" + kId, std::nullopt},
        {"https://retry/" + kId, std::nullopt},
        {"kelo-page:", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_own_page_address(c.address);
        EXPECT_EQ(parsed.has_value(), c.role.has_value()) << c.address;
        // Role and id are compared only when both sides expect success; a mismatch in has_value
        // has already failed above.
        if (parsed && c.role) {
            EXPECT_EQ(parsed->role, *c.role) << c.address;
            EXPECT_EQ(parsed->id, kId) << c.address;
        }
    }
}

// Everything a site controls (the address, the engine's message quoting it) is text, never markup.
TEST(OwnPageHtml, EscapesWhatASiteControls) {
    // Markup is placed in every site-controlled field and in the app name, each with a different
    // quoting trick.
    OwnPage page{.kind = OwnPageKind::unreachable,
                 .failure = LoadFailure::refused,
                 .address = "https://x.example/\"><script>alert(1)</script><img src=x onerror='a'>&",
                 .engine_message = "Could not connect: </p><iframe src=\"https://evil\">",
                 .app_name = "Mail <b>"};
    const std::string html = own_page_html(page, own_page_retry_address(kId));
    // Escaped forms are checked too, so the tags must have been kept as text rather than stripped.
    for (const char* absent : {"<script", "<iframe", "<img", "<b>", "onerror='"})
        EXPECT_EQ(html.find(absent), std::string::npos) << absent;
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("&quot;&gt;"), std::string::npos);
    EXPECT_NE(html.find("Mail &lt;b&gt;"), std::string::npos);
    // The retry address passed in appears as the link target of the Retry button.
    EXPECT_NE(html.find("href=\"kelo-page://retry/" + kId + "\""), std::string::npos);
    EXPECT_NE(html.find(">Retry<"), std::string::npos);
    // The failure kind is named on the page.
    EXPECT_NE(html.find("refused"), std::string::npos);
}

TEST(OwnPageHtml, IconOnlyWhenKnownAndLongTextCut) {
    // A stopped page offers Reload, not Retry, and a 100000-character address must be cut so the
    // whole page stays under 10000 bytes.
    OwnPage page{.kind = OwnPageKind::stopped, .address = std::string(100000, 'a'), .app_name = "Mail"};
    std::string html = own_page_html(page, own_page_retry_address(kId));
    // With no icon set, no img element is emitted at all.
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_NE(html.find(">Reload<"), std::string::npos);
    EXPECT_LT(html.size(), 10000u);
    page.icon = "data:image/png;base64,AAAA";
    html = own_page_html(page, own_page_retry_address(kId));
    // A known icon is emitted with an empty alt, so it is not read out as text.
    EXPECT_NE(html.find("<img alt=\"\" src=\"data:image/png;base64,AAAA\">"), std::string::npos);
}

TEST(RetrySchedule, DoublesUpToAMinuteAndStartsOverOnReset) {
    using std::chrono::milliseconds;
    RetrySchedule schedule;
    std::vector<long> waits;
    // Nine waits in milliseconds: the wait doubles from 2000 up to 32000, then the next doubling
    // (64000) is capped at 60000 and stays there.
    for (int i = 0; i < 9; ++i) waits.push_back(static_cast<long>(schedule.next().count()));
    EXPECT_EQ(waits, (std::vector<long>{2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000, 60000}));
    // After reset the schedule starts again from the first wait.
    schedule.reset();
    EXPECT_EQ(schedule.next(), milliseconds(2000));
}

TEST(ProcessDeaths, ReloadsOnceForMemoryThenShowsThePage) {
    using namespace std::chrono_literals;
    ProcessDeaths deaths;
    // A fixed time point, so results do not depend on the current clock.
    const auto start = ProcessDeaths::Clock::time_point{} + 24h;
    // Ending by the app needs nothing, and a crash goes straight to the stopped page.
    EXPECT_EQ(deaths.on_end(ProcessEnd::ended_by_app, start), AfterProcessEnd::nothing);
    EXPECT_EQ(deaths.on_end(ProcessEnd::crashed, start), AfterProcessEnd::show_stopped_page);
    // The first out-of-memory end reloads; a second one a minute later shows the stopped page
    // instead of reloading again.
    EXPECT_EQ(deaths.on_end(ProcessEnd::out_of_memory, start), AfterProcessEnd::reload);
    EXPECT_EQ(deaths.on_end(ProcessEnd::out_of_memory, start + 1min), AfterProcessEnd::show_stopped_page);
    // Long after, the system may simply have reclaimed memory again.
    EXPECT_EQ(deaths.on_end(ProcessEnd::out_of_memory, start + 1h), AfterProcessEnd::reload);
}

}  // namespace
}  // namespace kelo
