// Push messages: the drop folder and the inbox address, bad payloads, and ids applied once ever
// (across launches, and with a damaged record).
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestDirectory.h"
#include "platform/messaging/PushInbox.h"
#include "platform/web/FakeWebRequests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using platform::PushInbox;
using platform::PushInboxOptions;
using platform::PushMessage;

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next line runs. An existing file is replaced. The folder must already exist: a failed open
// goes unreported.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One launch of the game. Two of these over the same directory share the drop folder and the
// record of applied ids, but nothing in memory, which is how the tests play a restart. The
// callbacks hold a pointer to this struct, so it must not be moved.
struct Inbox {
    explicit Inbox(const testing_support::TestDirectory& dir, platform::IWebRequests* web = nullptr,
                   std::string url = {}) {
        PushInboxOptions o;
        o.dropFolder = dir / "drop";
        o.appliedFile = dir / "push_applied.json";
        o.web = web;
        o.inboxUrl = std::move(url);
        o.clock = [this] { return now; };
        inbox = std::make_unique<PushInbox>(o);
        // Set before anyone can call Start, because Start already delivers the messages it finds.
        inbox->onMessageReceived = [this](const PushMessage& m) { received.push_back(m); };
    }
    // now and received are declared before inbox and so are destroyed after it, which keeps them
    // valid for its callbacks.
    double now = 0.0;
    std::vector<PushMessage> received;
    std::unique_ptr<PushInbox> inbox;
};

TEST(PushInbox, ADropFileIsDeliveredOnceAndClaimedOnceAcrossLaunches) {
    testing_support::TestDirectory dir;
    std::filesystem::create_directories(dir / "drop");
    Write(dir / "drop/gift.json",
          R"({"id": "gift-1", "data": {"HardCurrencyOffered": "25", "NameForOffer": "welcome"}})");
    {
        Inbox a(dir);
        std::string token;
        // Must be set before Start, which reports the token during the call.
        a.inbox->onTokenReceived = [&](const std::string& t) { token = t; };
        a.inbox->Start();
        EXPECT_FALSE(token.empty());
        ASSERT_EQ(a.received.size(), 1u);
        EXPECT_EQ(a.received[0].id, "gift-1");
        EXPECT_EQ(a.received[0].data.at("HardCurrencyOffered"), "25");
        EXPECT_EQ(a.received[0].data.at("NameForOffer"), "welcome");
        a.now = 10;
        a.inbox->Poll();
        EXPECT_EQ(a.received.size(), 1u) << "seen once per run";
        // True only for the first claim of an id. A caller that grants a gift only on true grants
        // it once.
        EXPECT_TRUE(a.inbox->Claim("gift-1"));
        EXPECT_FALSE(a.inbox->Claim("gift-1"));
    }
    Inbox b(dir);  // the next launch
    b.inbox->Start();
    EXPECT_TRUE(b.received.empty()) << "an applied id is never delivered again";
    // The claim is refused from the record on disk, even though this launch never saw the message
    // delivered.
    EXPECT_FALSE(b.inbox->Claim("gift-1"));
}

TEST(PushInbox, BadFilesAreReportedOnceAndSkipped) {
    testing_support::TestDirectory dir;
    std::filesystem::create_directories(dir / "drop");
    // Each entry breaks one rule: text cut short, an array in place of an object, no id, no data,
    // and a data value that is a number instead of a string.
    const std::pair<const char*, const char*> bad[] = {
        {"a_not_json.json", "{\"id\": "},
        {"b_array.json", "[1, 2]"},
        {"c_no_id.json", R"({"data": {"HardCurrencyOffered": "5"}})"},
        {"d_no_data.json", R"({"id": "x"})"},
        {"e_number_value.json", R"({"id": "y", "data": {"HardCurrencyOffered": 5}})"},
    };
    for (const auto& [name, text] : bad) Write(dir / (std::string("drop/") + name), text);
    // Empty data is accepted, unlike missing data.
    Write(dir / "drop/z_good.json", R"({"id": "ok", "data": {}})");
    // The content is a valid message, so only the file's extension keeps it from being delivered.
    Write(dir / "drop/ignored.txt", R"({"id": "txt", "data": {}})");

    engine::LogCapture log;
    Inbox a(dir);
    a.inbox->Start();
    ASSERT_EQ(a.received.size(), 1u);
    EXPECT_EQ(a.received[0].id, "ok");
    size_t warnings = 0;
    for (const auto& r : log.Records())
        if (r.text.rfind("[Push] ", 0) == 0 && r.text.find("is not a push message") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, std::size(bad));
    a.now = 5;
    a.inbox->Poll();
    // The capture still holds the lines of the first scan. Counting again from zero gives five if
    // the second scan stayed quiet, and ten if it reported each file again.
    warnings = 0;
    for (const auto& r : log.Records())
        if (r.text.find("is not a push message") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, std::size(bad)) << "a bad file is reported once, not at every scan";
}

TEST(PushInbox, TheInboxAddressIsPolledAndItsMessagesDelivered) {
    testing_support::TestDirectory dir;
    platform::FakeWebRequests web;
    Inbox a(dir, &web, "https://inbox.invalid/messages");
    a.inbox->Start();
    ASSERT_EQ(web.requested.size(), 1u);
    // Three entries, two messages: the one without id and data is skipped and does not stop the
    // one after it.
    web.AnswerNext({true, 200,
                    R"([{"id": "g1", "data": {"HardCurrencyOffered": "50"}}, {"oops": 1},
                        {"id": "g2", "from": "studio", "data": {}}])",
                    ""});
    ASSERT_EQ(a.received.size(), 2u);
    // The "from" field is optional: g1 came without it and was delivered all the same.
    EXPECT_EQ(a.received[1].sender, "studio");
    a.now = 100;
    a.inbox->Poll();
    EXPECT_EQ(web.requested.size(), 1u) << "not before the interval";
    // The first request went out at 0. None follows at 100 and one does at 301, so the interval
    // lies between the two.
    a.now = 301;
    a.inbox->Poll();
    ASSERT_EQ(web.requested.size(), 2u);
    // g1 was never claimed, so it is not the record of applied ids that holds it back, but the
    // inbox remembering what it delivered in this run.
    web.AnswerNext({true, 200, R"([{"id": "g1", "data": {"HardCurrencyOffered": "50"}}])", ""});
    EXPECT_EQ(a.received.size(), 2u) << "the same id is not delivered twice";

    engine::LogCapture log;
    // Never started: the warning already comes while the inbox is being made.
    Inbox plain(dir, &web, "http://inbox.invalid/messages");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[Push] The inbox address http://inbox.invalid/messages is "
                                                        "not https: it is not polled."));
}

TEST(PushInbox, ADamagedRecordFallsBackToItsBackupAndRefusesClaimsWithoutOne) {
    testing_support::TestDirectory dir;
    {
        Inbox a(dir);
        ASSERT_TRUE(a.inbox->Claim("first"));
        ASSERT_TRUE(a.inbox->Claim("second"));  // the backup now holds "first"
    }
    // Only the record is overwritten. Its backup stays readable.
    Write(dir / "push_applied.json", "garbage");
    {
        engine::LogCapture log;
        Inbox b(dir);
        EXPECT_FALSE(b.inbox->Claim("first")) << "the backup still knows it";
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[Push] " + (dir / "push_applied.json") +
                                                              " is damaged; reading its backup."));
    }
    // Now both copies are unreadable, so there is no telling which ids were applied.
    Write(dir / "push_applied.json", "garbage");
    Write(dir / "push_applied.json.bak", "garbage");
    engine::LogCapture log;
    Inbox c(dir);
    // "third" was never claimed, yet it is refused: losing a gift is preferred to granting one
    // twice.
    EXPECT_FALSE(c.inbox->Claim("third")) << "without a readable record nothing is granted";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No readable record of the push messages applied"));
}

}  // namespace

// Many messages at once: each scan hands on at most maxMessagesPerPoll of them, a claim appends to a
// journal instead of rewriting every id recorded so far, and every id stays applied once ever, also
// across launches, after the journal is taken into the file, and after a claim cut short by a crash.
TEST(PushInbox, ManyMessagesAreHandedOnInBatchesAndClaimedByAppending) {
    testing_support::TestDirectory dir;
    std::filesystem::create_directories(dir / "drop");
    // Seventy more than the journal's limit, so claiming them all must take the journal into the
    // record along the way.
    const size_t total = platform::AppliedPushIds::kJournalLimit + 70;
    for (size_t i = 0; i < total; ++i)
        Write(dir / ("drop/m" + std::to_string(1000 + i) + ".json"),
              R"({"id": "m)" + std::to_string(i) + R"(", "data": {"HardCurrencyOffered": "1"}})");
    {
        Inbox a(dir);
        a.inbox->Start();
        EXPECT_EQ(a.received.size(), 50u) << "the first scan hands on one batch";
        ASSERT_TRUE(a.inbox->Claim(a.received[0].id)) << "the first claim makes the record";
        // Taken after the first claim, since that one creates the file. The other 49 claims of the
        // batch must leave this same file in place.
        const auto first = engine::Files::Identify(dir / "push_applied.json");
        for (size_t i = 1; i < a.received.size(); ++i) EXPECT_TRUE(a.inbox->Claim(a.received[i].id));
        EXPECT_EQ(engine::Files::Identify(dir / "push_applied.json"), first) << "claims append; the record is not rewritten";
        // The time limit ends the loop after 500 rounds of two seconds, so messages that never
        // arrive fail the count below and do not hang the test.
        while (a.received.size() < total && a.now < 1000) {
            a.now += 2;
            // Marks where the new batch begins. Claiming from the start again would return false
            // for the ids already applied.
            const size_t before = a.received.size();
            a.inbox->Poll();
            EXPECT_LE(a.received.size() - before, 50u);
            for (size_t i = before; i < a.received.size(); ++i) EXPECT_TRUE(a.inbox->Claim(a.received[i].id));
        }
        EXPECT_EQ(a.received.size(), total) << "every message arrives in the end";
        // A generous bound: 40 bytes for each of 70 entries, 2800 in all, where an entry such as
        // "m123" needs fewer than ten.
        EXPECT_LT(std::filesystem::file_size(dir / "push_applied.json.added"), 40u * 70)
            << "the journal was taken into the record";
    }
    // A claim cut short by a crash: half a line at the journal's end.
    std::ofstream(dir / "push_applied.json.added", std::ios::app) << "\"m-cut";
    // Its claim is the first to be appended after the half line, and must not run together with
    // it.
    Write(dir / "drop/new.json", R"({"id": "new", "data": {"HardCurrencyOffered": "1"}})");
    {
        Inbox b(dir);
        b.inbox->Start();
        ASSERT_EQ(b.received.size(), 1u) << "only the new message; every applied one stays applied";
        EXPECT_EQ(b.received[0].id, "new");
        EXPECT_TRUE(b.inbox->Claim("new"));
    }
    // Reads the files directly, as a further launch would, after both inboxes are gone.
    platform::AppliedPushIds record(dir / "push_applied.json");
    EXPECT_TRUE(record.Contains("new")) << "the claim after the cut line is kept";
    EXPECT_TRUE(record.Contains("m0"));
    EXPECT_TRUE(record.Contains("m" + std::to_string(total - 1)));
    // The half line has no closing quote, so it is dropped and not taken for an id.
    EXPECT_FALSE(record.Contains("m-cut"));
}
