/*
 * Tests the site-permission pieces: the wording of a question, the mapping between kinds and their
 * stored and query names, the file of remembered answers, and the queue that shows one ask at a
 * time. The queue works through the PermissionAnswers it is given. So an answer made in the queue
 * is remembered, and a later ask the store can decide is settled at once without a prompt. add,
 * answer, settle_decided and drop_all return settlements as lists of request id and allow flag.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/consent/permission_answers.h"
#include "app/consent/permission_queue.h"
#include "app/consent/site_permission.h"
#include "temp_home.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using P = SitePermission;
using Settlement = PermissionQueue::Settlement;

const std::string kMeet = "https://meet.example.com";

TEST(SitePermissions, QuestionsNameTheOriginAndWhatItWants) {
    const struct {
        PermissionAsk ask;
        const char* question;
    } cases[] = {
        {permission_ask(kMeet, {P::microphone, P::camera}), "meet.example.com wants to use your camera and microphone"},
        {permission_ask("http://127.0.0.1:8741", {P::camera}), "127.0.0.1:8741 wants to use your camera"},
        {permission_ask("https://a.com:443", {P::location}), "a.com wants to know your location"},
        {permission_ask(kMeet, {P::screen, P::microphone}),
         "meet.example.com wants to use your microphone and share your screen or a window"},
        {permission_ask(kMeet, {P::camera, P::microphone, P::screen}),
         "meet.example.com wants to use your camera and microphone and share your screen or a window"},
        {permission_ask("login.example.net", {P::storage_access}, "shop.example.com"),
         "login.example.net wants to use its cookies and data while you are on shop.example.com"},
        {permission_ask(kMeet, {P::clipboard_read}), "meet.example.com wants to read your clipboard"},
    };
    // From the cases: the scheme and a default port are dropped but another port is kept. Camera
    // is named before microphone whatever order was asked, and the screen comes last. A
    // storage-access ask names the site given as its third argument.
    for (const auto& entry : cases) EXPECT_EQ(permission_question(entry.ask), entry.question);
}

TEST(SitePermissions, KindsRoundTripThroughTheirKeys) {
    for (P kind : {P::camera, P::microphone, P::screen, P::location, P::clipboard_read, P::pointer_lock,
                   P::storage_access})
        EXPECT_EQ(permission_from_key(permission_key(kind)), kind);
    // Only the seven kinds above have keys, and the query-name table is separate: "geolocation"
    // maps to location, while "notifications" maps to nothing in either.
    EXPECT_EQ(permission_from_key("notifications"), std::nullopt);
    EXPECT_EQ(permission_from_query_name("geolocation"), P::location);
    EXPECT_EQ(permission_from_query_name("notifications"), std::nullopt);
}

TEST(PermissionAnswers, AnswersAreKeptPerOriginAndKindAcrossRuns) {
    test::TempHome home;
    const fs::path file = home.root() / "data" / "site-permissions.json";
    {
        PermissionAnswers answers(file);
        answers.load();
        // One entry is stored per origin and kind, so this media ask adds two, and with the two
        // below the list reaches 4.
        ASSERT_TRUE(answers.remember(permission_ask(kMeet, {P::camera, P::microphone}), true).ok());
        ASSERT_TRUE(answers.remember(permission_ask("https://ads.example", {P::location}), false).ok());
        ASSERT_TRUE(answers.remember(permission_ask("idp.example", {P::storage_access}, "shop.example"), true).ok());
    }
    PermissionAnswers answers(file);
    answers.load();
    // A remembered allow covers any subset of the kinds it named, as the camera-only ask shows.
    EXPECT_EQ(answers.decide(permission_ask(kMeet, {P::camera})), true);
    EXPECT_EQ(answers.decide(permission_ask(kMeet, {P::camera, P::microphone})), true);
    EXPECT_EQ(answers.decide(permission_ask(kMeet, {P::camera, P::screen})), std::nullopt);  // screen unanswered
    // The scheme is part of the origin, so the http origin of the same host has no answers.
    EXPECT_EQ(answers.decide(permission_ask("http://meet.example.com", {P::camera})), std::nullopt);
    // One refused kind makes the whole ask false, even though camera was never answered.
    EXPECT_EQ(answers.decide(permission_ask("https://ads.example", {P::location, P::camera})), false);
    EXPECT_EQ(answers.decide(permission_ask("idp.example", {P::storage_access}, "shop.example")), true);
    // Storage-access answers are also keyed by the site the ask was made within.
    EXPECT_EQ(answers.decide(permission_ask("idp.example", {P::storage_access}, "other.example")), std::nullopt);
    EXPECT_EQ(answers.state(kMeet, P::microphone), PermissionState::granted);
    EXPECT_EQ(answers.state("https://ads.example", P::location), PermissionState::denied);
    EXPECT_EQ(answers.state("https://ads.example", P::camera), PermissionState::prompt);
    EXPECT_EQ(answers.list().size(), 4u);

    // Forgetting camera leaves microphone, location and storage access, hence 3 entries. The media
    // ask is undecided again because camera is now unanswered.
    ASSERT_TRUE(answers.forget({kMeet, P::camera, "", true}).ok());
    EXPECT_EQ(answers.decide(permission_ask(kMeet, {P::camera, P::microphone})), std::nullopt);
    PermissionAnswers reread(file);
    reread.load();
    EXPECT_EQ(reread.list().size(), 3u);
    // An answer for no origin would make the file unreadable: it is refused, the file stays as it was.
    EXPECT_FALSE(reread.remember(permission_ask("", {P::camera}), true).ok());
    PermissionAnswers still(file);
    still.load();
    EXPECT_EQ(still.list().size(), 3u);
    // forget_all is checked through a new reader, so the cleared state is on disk, not only in
    // memory.
    ASSERT_TRUE(reread.forget_all().ok());
    PermissionAnswers emptied(file);
    emptied.load();
    EXPECT_TRUE(emptied.list().empty());
}

TEST(PermissionAnswers, ADamagedFileIsReadAsNoAnswers) {
    test::TempHome home;
    const fs::path file = home.root() / "site-permissions.json";
    // Each text is wrong in one way: empty, cut-off JSON, not an object, an unknown format number,
    // answers not a list, a non-boolean allowed, an empty origin, a numeric within, an entry that
    // is not an object, or one byte over kFileLimit. Any one of these makes the whole file read as
    // empty.
    const std::string damaged[] = {
        "",
        "{",
        "[]",
        R"({"format":2,"answers":[]})",
        R"({"format":1,"answers":{}})",
        R"({"format":1,"answers":[{"origin":"https://a.com","permission":"camera","allowed":"yes"}]})",
        R"({"format":1,"answers":[{"origin":"","permission":"camera","allowed":true}]})",
        R"({"format":1,"answers":[{"origin":"https://a.com","permission":"camera","allowed":true,"within":3}]})",
        R"({"format":1,"answers":[7]})",
        std::string(PermissionAnswers::kFileLimit + 1, ' '),
    };
    for (const std::string& text : damaged) {
        // The file is overwritten each round, so every reader sees only that round's text.
        std::ofstream(file, std::ios::trunc) << text;
        PermissionAnswers answers(file);
        answers.load();
        EXPECT_TRUE(answers.list().empty()) << text.substr(0, 80);
    }
    // A kind this version does not know leaves the rest of the file readable.
    std::ofstream(file, std::ios::trunc)
        << R"({"format":1,"answers":[{"origin":"https://a.com","permission":"teleport","allowed":true},)"
        << R"({"origin":"https://a.com","permission":"camera","allowed":true}]})";
    PermissionAnswers answers(file);
    answers.load();
    ASSERT_EQ(answers.list().size(), 1u);
    EXPECT_EQ(answers.list()[0].kind, P::camera);
}

TEST(PermissionQueue, OneAskAtATimeAndRememberedAnswersSettleAtOnce) {
    PermissionAnswers answers;
    PermissionQueue queue(answers);
    const PermissionAsk media = permission_ask(kMeet, {P::camera, P::microphone});
    const PermissionAsk location = permission_ask(kMeet, {P::location});
    EXPECT_TRUE(queue.add(1, media).empty());
    EXPECT_TRUE(queue.add(2, location).empty());
    EXPECT_TRUE(queue.add(3, permission_ask(kMeet, {P::camera})).empty());
    ASSERT_NE(queue.showing(), nullptr);
    EXPECT_EQ(*queue.showing(), media);

    // Allowing camera and microphone covers the camera alone as well; the location still waits.
    EXPECT_EQ(queue.answer(true), (std::vector<Settlement>{{1, true}, {3, true}}));
    EXPECT_EQ(*queue.showing(), location);
    EXPECT_EQ(queue.answer(false), (std::vector<Settlement>{{2, false}}));
    EXPECT_EQ(queue.showing(), nullptr);

    // The earlier answers were remembered, so these asks settle inside add and nothing is shown.
    EXPECT_EQ(queue.add(4, permission_ask(kMeet, {P::microphone})), (std::vector<Settlement>{{4, true}}));
    EXPECT_EQ(queue.add(5, location), (std::vector<Settlement>{{5, false}}));
    EXPECT_EQ(queue.showing(), nullptr);
}

TEST(PermissionQueue, APageAskingInALoopGetsOnePromptAndBoundedMemory) {
    PermissionAnswers answers;
    PermissionQueue queue(answers);
    const PermissionAsk media = permission_ask(kMeet, {P::camera});
    std::vector<Settlement> refused;
    // The first ask is shown, and up to kMaxJoined identical asks (the shown one included) wait on
    // it. Each ask beyond that is refused at once, so 100 adds yield 100 - kMaxJoined refusals.
    for (PermissionQueue::RequestId id = 1; id <= 100; ++id)
        for (const Settlement& settled : queue.add(id, media)) refused.push_back(settled);
    EXPECT_EQ(refused.size(), 100 - PermissionQueue::kMaxJoined);
    for (const Settlement& settled : refused) EXPECT_FALSE(settled.allow);
    EXPECT_EQ(queue.answer(true).size(), PermissionQueue::kMaxJoined);
    EXPECT_EQ(queue.showing(), nullptr);

    // Distinct asks beyond the queue's room are refused, not queued.
    for (PermissionQueue::RequestId id = 0; id < PermissionQueue::kMaxAsks; ++id)
        EXPECT_TRUE(queue.add(200 + id, permission_ask("https://site" + std::to_string(id), {P::location})).empty());
    // kMaxAsks distinct asks fit, the shown one counting toward the limit, and one more is refused
    // inside add.
    EXPECT_EQ(queue.add(300, permission_ask("https://one-more", {P::location})),
              (std::vector<Settlement>{{300, false}}));
    // A page that goes away takes its asks with it, refused.
    const auto dropped = queue.drop_all();
    // drop_all refuses the shown ask and every waiting one, kMaxAsks in total.
    EXPECT_EQ(dropped.size(), PermissionQueue::kMaxAsks);
    EXPECT_EQ(queue.showing(), nullptr);
    EXPECT_EQ(answers.list().size(), 1u);  // dropping remembers nothing
}

TEST(PermissionQueue, AnAnswerGivenElsewhereSettlesWhatWaits) {
    PermissionAnswers answers;
    PermissionQueue queue(answers);
    const PermissionAsk media = permission_ask(kMeet, {P::camera});
    EXPECT_TRUE(queue.add(1, media).empty());
    // The answer goes straight into the store, not through the queue. The queue learns of it
    // through settle_decided, which settles what the store now decides and clears the prompt.
    ASSERT_TRUE(answers.remember(media, false).ok());
    EXPECT_EQ(queue.settle_decided(), (std::vector<Settlement>{{1, false}}));
    EXPECT_EQ(queue.showing(), nullptr);
}

}  // namespace
}  // namespace kelo
