/*
 * Runs the voicemail manager and the store beneath it against a scripted server, with a real
 * database and files on disk. Tests put messages in through the server, ask a manager to change
 * them, and read the outcome from the manager's list, the store or the server's journal. The
 * manager works asynchronously, so results are looked at after runUntilIdle, and advance moves
 * time on for delays and lapses. A test that needs another backend sets it before creating its
 * manager.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VMTestVoicemailServer.h"

namespace {

// The date is in seconds from the reference date, so a larger number is a newer message. With the
// default flags of 0 the message is unread and not in the trash.
VMStoreRecord record(uint64_t id, double date, uint32_t flags = 0) {
    VMStoreRecord r;
    r.identifier = id;
    r.flags = flags;
    r.sender = "6505550100";
    r.senderISOCountryCode = "us";
    r.date = KQDate::dateWithTimeIntervalSinceReferenceDate(date);
    r.duration = 30;
    return r;
}

class VoicemailTest : public KQTestEnvironment {
protected:
    std::shared_ptr<VMTestVoicemailServer> server;
    void SetUp() override {
        KQTestEnvironment::SetUp();
        server = VMTestVoicemailServer::install();
    }
};

TEST_F(VoicemailTest, TheGreetingPathNamesOnlyAStoredGreeting) {
    const KQUUID account = KQUUID::random();
    ASSERT_TRUE(VMStore::shared());
    EXPECT_EQ(VMStoreCopyGreetingPath(account), "");
    const std::string path = VMStore::greetingPathForAccountUUID(account);
    // An ofstream creates a file but no directories, so the parent must exist first. The unnamed
    // stream on the next line closes at the end of its statement, which puts the file on disk
    // before the path is asked for again.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "audio";
    EXPECT_EQ(VMStoreCopyGreetingPath(account), path);
    EXPECT_EQ(VMStoreCopyGreetingPath(KQUUID::random()), "");
}

TEST_F(VoicemailTest, StoreIsARealFileASecondConnectionSees) {
    int changed = KQKelpra::registerCheck(VMStoreChangedExternallyNotification);
    bool posted = false;
    // This first result is not tested. The call uses up anything already pending, so the check
    // after the write answers for that write alone.
    KQKelpra::check(changed, &posted);
    server->addVoicemail(record(7, 100), std::string("audio"));
    KQKelpra::check(changed, &posted);
    EXPECT_TRUE(posted) << "a test-face write posts store-changed";
    EXPECT_TRUE(fileExists("/var/owner/Library/Voicemail/voicemail.db"));

    auto second = VMStore::open();
    ASSERT_TRUE(second);
    auto all = second->copyOfAllRecordsWithFlags(0, 0, 0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].identifier, 7u);
    EXPECT_TRUE(all[0].dataAvailable);
    EXPECT_TRUE(second->setFlagForRecord(7, kVMFlagRead, true));
    EXPECT_FALSE(second->setFlagForRecord(8, kVMFlagRead, true));
    EXPECT_EQ(VMStore::shared()->copyRecordWithIdentifier(7)->flags, kVMFlagRead);
    // The first argument names flags a record must have, the second flags it must not have. Record
    // 7 is now read, so it matches here and is filtered out by the next call.
    EXPECT_EQ(VMStoreCopyOfAllRecordsWithFlags(kVMFlagRead, 0, 0).size(), 1u);
    EXPECT_TRUE(VMStoreCopyOfAllRecordsWithFlags(0, kVMFlagRead, 0).empty());

    // A sender that would change the statement if pasted into SQL is only data.
    auto hostile = record(9, 50);
    hostile.sender = "x'); DROP TABLE voicemail; --";
    ASSERT_TRUE(second->insertRecord(hostile));
    EXPECT_EQ(second->copyRecordWithIdentifier(9)->sender, hostile.sender);
    VMStoreRemoveAllRecords(0);
    EXPECT_TRUE(second->copyOfAllRecordsWithFlags(0, 0, 0).empty());
    EXPECT_FALSE(fileExists("/var/owner/Library/Voicemail/7.amr")) << "the audio goes with the record";
}

// Each list is a snapshot. A change yields a new list, in which a changed message is a new object
// and an unchanged one the same pointer, so a list that a caller already holds does not alter
// under it.
TEST_F(VoicemailTest, FlagChangesApplyLaterAsNewObjectsNamedInTheNotification) {
    server->addVoicemail(record(1, 200), std::string("a"));
    server->addVoicemail(record(2, 100));
    auto manager = VMVoicemailManager::init();
    auto before = manager->allVoicemails();
    ASSERT_EQ(before->size(), 2u);
    EXPECT_EQ(before->at(0)->identifier(), 1u) << "newest first";
    ASSERT_TRUE(before->at(0)->dataURL());
    EXPECT_FALSE(before->at(1)->dataURL()) << "no audio, no URL";

    std::vector<KQNotification> posts;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        VMVoicemailVoicemailsChangedNotification, manager.get(), nullptr,
        [&](const KQNotification& n) { posts.push_back(n); });
    manager->trashVoicemail(before->at(0));
    EXPECT_FALSE(manager->voicemailWithIdentifier(1)->isTrashed()) << "asynchronous";
    runUntilIdle();
    ASSERT_EQ(posts.size(), 1u);
    auto after = manager->allVoicemails();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->at(0)->isTrashed());
    EXPECT_NE(after->at(0), before->at(0)) << "a changed message is a new object";
    EXPECT_EQ(after->at(1), before->at(1)) << "an unchanged one is kept";
    KQArray changed = posts[0].userInfo.get(VMVoicemailVoicemailFlagsChangedKey).arrayValue();
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(changed[0].objectAs<VMVoicemail>()->identifier(), 1u);
    EXPECT_FALSE(before->at(0)->isTrashed()) << "records are values";

    // Message 1 leaves the trash and message 2 is deleted, so 2 - 1 = 1 message remains. It still
    // counts as unread, since the trip through the trash leaves the read flag alone.
    manager->removeVoicemailsFromTrash({after->at(0)});
    manager->deleteVoicemails({after->at(1)});
    runUntilIdle();
    ASSERT_EQ(manager->allVoicemails()->size(), 1u);
    EXPECT_FALSE(manager->allVoicemails()->at(0)->isTrashed());
    EXPECT_EQ(manager->countOfVoicemailsPassingTest([](const VMVoicemail& v) { return !v.isRead(); }), 1u);
    // The observer writes to the local vector posts, so it is removed before that vector goes out
    // of scope.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

// The first mark sends a request and the next four find it pending. The sixth comes after the list
// shows the message as read, and that list decides, not the unread object passed in. The journal
// is compared whole, so one extra request would fail the test.
TEST_F(VoicemailTest, RepeatedMarkAsReadSendsOneRequest) {
    server->addVoicemail(record(3, 100));
    auto manager = VMVoicemailManager::init();
    auto message = manager->voicemailWithIdentifier(3);
    for (int tick = 0; tick < 5; ++tick) manager->markVoicemailAsRead(message);
    runUntilIdle();
    EXPECT_TRUE(manager->voicemailWithIdentifier(3)->isRead());
    manager->markVoicemailAsRead(message);  // the caller's stale object
    runUntilIdle();
    EXPECT_EQ(server->journal(), std::vector<std::string>{"flag 3 1 1"});
}

// A one-way send, as over the daemon's connection: answered at once, while the store changes later.
struct OneWayServer : VMTestVoicemailServer {
    std::atomic<int> sent{0};
    std::atomic<bool> fails{false};
    // Replies inside the call and leaves the store untouched, so a successful answer does not mean
    // the message is read. The list changes only when the test writes the flag to the store
    // itself.
    void setFlag(const std::vector<uint64_t>&, uint32_t, bool, Reply reply) override {
        ++sent;
        reply(!fails, nullptr);
    }
};

// The number of sends tells the story. Two failed sends make 2, as a failure clears the pending
// request. Five more marks add one, making 3, because a successful send stays pending. Two marks
// after the lapse add one, making 4, and once the store shows the message read, a mark adds none.
TEST_F(VoicemailTest, AnAnsweredReadRequestStaysPendingUntilTheListShowsItReadOrItLapses) {
    auto oneWay = std::make_shared<OneWayServer>();
    VMVoicemailManager::setBackend(oneWay);
    oneWay->addVoicemail(record(3, 100));
    auto manager = VMVoicemailManager::init();
    auto message = manager->voicemailWithIdentifier(3);
    oneWay->fails = true;
    manager->markVoicemailAsRead(message);
    manager->markVoicemailAsRead(message);  // a failed send is no longer pending
    EXPECT_EQ(oneWay->sent, 2);
    oneWay->fails = false;
    for (int tick = 0; tick < 5; ++tick) manager->markVoicemailAsRead(message);
    runUntilIdle();
    EXPECT_EQ(oneWay->sent, 3);
    // The daemon never acted on it: once the request has lapsed, a mark sends it again.
    advance(29);
    manager->markVoicemailAsRead(message);
    EXPECT_EQ(oneWay->sent, 3);
    // 29 + 2 = 31 is past the lapse, while the request was still pending at 29, so the two steps
    // bracket the limit.
    advance(2);
    manager->markVoicemailAsRead(message);
    manager->markVoicemailAsRead(message);
    EXPECT_EQ(oneWay->sent, 4);
    VMStore::shared()->setFlagForRecord(3, kVMFlagRead, true);
    VMStore::shared()->save();
    runUntilIdle();
    EXPECT_TRUE(manager->voicemailWithIdentifier(3)->isRead());
    manager->markVoicemailAsRead(message);
    EXPECT_EQ(oneWay->sent, 4);
}

TEST_F(VoicemailTest, EveryScriptedReplyKindArrivesOffTheMainQueue) {
    auto manager = VMVoicemailManager::init();
    struct Case {
        VMTestVoicemailServer::ReplyKind kind;
        // What the completion should see. Success and error are independent: a success may carry
        // an error and a failure may come without one, so a caller has to test the flag, not the
        // error.
        bool replies, success, error;
    } cases[] = {
        {VMTestVoicemailServer::ReplyKind::Success, true, true, false},
        {VMTestVoicemailServer::ReplyKind::FailureWithError, true, false, true},
        {VMTestVoicemailServer::ReplyKind::FailureWithoutError, true, false, false},
        {VMTestVoicemailServer::ReplyKind::SuccessWithError, true, true, true},
        {VMTestVoicemailServer::ReplyKind::Late, true, true, false},
        {VMTestVoicemailServer::ReplyKind::Never, false, false, false},
    };
    for (const auto& c : cases) {
        server->setReplyKind(c.kind, 5);
        // onMain starts as true, so its check passes only if the completion ran and found itself
        // off the main queue.
        bool called = false, success = false, error = false, onMain = true;
        manager->setPasscodeForAccountUUIDCompletion("1234", KQUUID::random(), [&](bool ok, KQErrorRef e) {
            called = true;
            success = ok;
            error = e != nullptr;
            onMain = KQQueue::main()->isCurrent();
        });
        runUntilIdle();
        if (c.kind == VMTestVoicemailServer::ReplyKind::Late) {
            EXPECT_FALSE(called) << "late replies wait";
            advance(5);
            runUntilIdle();
        }
        EXPECT_EQ(called, c.replies) << static_cast<int>(c.kind);
        if (!c.replies) continue;
        EXPECT_EQ(success, c.success) << static_cast<int>(c.kind);
        EXPECT_EQ(error, c.error) << static_cast<int>(c.kind);
        EXPECT_FALSE(onMain) << static_cast<int>(c.kind);
    }
    EXPECT_FALSE(log().contains("1234")) << "the passcode is never logged";
}

TEST_F(VoicemailTest, GreetingOutsideTheStoreHasNoURL) {
    auto manager = VMVoicemailManager::init();
    server->setGreeting(VMVoicemailGreeting::initWithTypeURLDuration(2, KQURL::fileURLWithPath("/etc/passwd"), 3));
    VMVoicemailGreetingRef got;
    bool called = false;
    manager->greetingForAccountUUIDCompletion(KQUUID::random(), [&](VMVoicemailGreetingRef g, KQErrorRef) {
        called = true;
        got = g;
    });
    runUntilIdle();
    ASSERT_TRUE(called && got);
    EXPECT_EQ(got->type(), 2u);
    EXPECT_FALSE(got->url());

    // The same type of greeting, now at the path the store gives this account and requested for
    // that account, keeps its URL.
    KQUUID account = KQUUID::random();
    server->setGreeting(
        VMVoicemailGreeting::initWithTypeURLDuration(2, KQURL::fileURLWithPath(VMStore::greetingPathForAccountUUID(account)), 3));
    manager->greetingForAccountUUIDCompletion(account, [&](VMVoicemailGreetingRef g, KQErrorRef) { got = g; });
    runUntilIdle();
    EXPECT_TRUE(got->url());
}

TEST_F(VoicemailTest, StateNotificationsAndNoServiceErrors) {
    auto manager = VMVoicemailManager::init();
    int subscription = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        VMVoicemailSubscriptionStateStatusChangedNotification, manager.get(), nullptr,
        [&](const KQNotification&) {
            ++subscription;
            EXPECT_TRUE(KQQueue::main()->isCurrent());
        });
    server->setSubscribed(true);
    server->setStorageUsage(93);
    EXPECT_TRUE(manager->isSubscribed());
    EXPECT_EQ(manager->storageUsage(), 93u);
    runUntilIdle();
    EXPECT_EQ(subscription, 1);
    KQNotificationCenter::defaultCenter().removeObserver(token);

    // Without a backend a manager can still be created and queried. It reports no subscription,
    // and a request completes with a connectivity error instead of going unanswered.
    VMVoicemailManager::setBackend(nullptr);
    auto orphan = VMVoicemailManager::init();
    EXPECT_FALSE(orphan->isSubscribed());
    KQErrorRef error;
    orphan->setGreetingForAccountUUIDCompletion(nullptr, KQUUID::random(), [&](bool, KQErrorRef e) { error = e; });
    runUntilIdle();
    ASSERT_TRUE(error);
    EXPECT_TRUE(VMErrorIsConnectivityError(*error));
    EXPECT_FALSE(VMErrorIsSecurityError(*error));
    EXPECT_TRUE(VMErrorIsSecurityError(*KQError::make(VMVoicemailErrorDomain, VMVoicemailErrorAuthentication)));
}

// Offsets count UTF-16 units, not bytes. The first word takes units 0 and 1, with a space at 2.
// The second starts at 3 and has a two-unit character plus x, so its length is 3. After the space
// at 6 the last word starts at 7.
TEST_F(VoicemailTest, TranscriptSegmentsUseUTF16Ranges) {
    auto segments = VMTranscript::wordSegmentsOfString("h\xC3\xA9 \xF0\x9F\x98\x80x ok", 0.5f);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].location, 0u);
    EXPECT_EQ(segments[0].length, 2u);
    EXPECT_EQ(segments[1].location, 3u);
    EXPECT_EQ(segments[1].length, 3u) << "a character outside the basic plane is two units";
    EXPECT_EQ(segments[2].location, 7u);
}

}  // namespace
