// Contacts sessions against the companion-sync kit's watch half over the in-process link.

#include <algorithm>

#include <gtest/gtest.h>

#include "contacts-sync/ZNTContactsInterface.h"
#include "contacts-sync/ZNTFavorites.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "contacts-sync/ZNTSyncSession.h"
#include "contacts-sync/tests/ZNTPairedTest.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/kits/companionsync/ZWTestPeer.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"

namespace {

constexpr const char* kService = "com.orvane.cardfilesync.test";

// What the watch received, decoded.
struct Received {
    std::string what;  // "add <guid>", "change <guid>", "delete <guid>", "favorites", "census"
    // Stays 0 for a change whose bytes could not be decoded.
    uint32_t packet = 0;
};

// Gives each session a delegate of its own and records sessions, delegates and end errors in
// order, so a test can look at them after the session is over. The vectors hold strong references:
// sessions and their delegates live on until a test clears them or this object goes.
class ServiceDelegate : public ZWServiceDelegate {
public:
    ZNTSyncControllerRef controller;
    ZNTContactsShadowRef shadow;
    // Left null in most tests, and the sending session then gets no setReality call.
    ZNTContactsRealityRef reality;
    std::shared_ptr<ZNTProgressTestifier> reporter;
    std::vector<ZWSessionRef> sessions;
    std::vector<ZNTSyncSessionRef> delegates;
    // One entry for each ended session, null when it ended without an error.
    std::vector<KQErrorRef> ends;

    bool serviceStartSessionError(const ZWServiceRef&, const ZWSessionRef& session, KQErrorRef*) override {
        sessions.push_back(session);
        ZNTSyncSessionRef d;
        // A sending session needs the shadow to compare against and offers its encodings in the
        // metadata. It gets no serializer here; the encoding test reads back the one it ends up
        // with. A receiving session gets its serializer at once.
        if (session->isSending()) {
            auto sending = ZNTPendrowSession::initWithSyncController(controller);
            sending->setShadow(shadow);
            if (reality) sending->setReality(reality);
            // The offer is an array, while the watch is expected to answer with a plain string.
            session->setSessionMetadata({{"encoding", KQArray{"fast"}}});
            d = sending;
        } else {
            d = ZNTSyncSession::initWithSyncController(controller);
            session->setSerializer(ZNTSerializer::initWithOptions({}));
        }
        d->setProgressReporter(reporter);
        session->setDelegate(d);
        delegates.push_back(d);
        return true;
    }
    void serviceSessionEndedError(const ZWServiceRef&, const ZWSessionRef&, const KQErrorRef& error) override {
        ends.push_back(error);
    }
};

// A reality whose walk hands out one contact without a key after `good` contacts.
class KeylessReality : public ZNTContactsReality {
public:
    explicit KeylessReality(int good) : good_(good) {}
    void forEachContact(const Visitor& visitor) override {
        // Local to the call, so each walk counts from the start. With good_ = 55 the 56th contact
        // is replaced by null, not followed by it; a walk of 55 contacts or fewer stays whole.
        int seen = 0;
        ZNTContactsReality::forEachContact([&](const ZNTContactsSyncObjectRef& object, double progress) {
            if (seen++ == good_) return visitor(nullptr, progress);
            return visitor(object, progress);
        });
    }

private:
    int good_;
};

// Pairs a watch over the in-process link and runs a real service against it, so a test drives
// whole sessions by changing the store and calling sync.
class ZNTSyncSessionTest : public ZNTPairedTest {
protected:
    void SetUp() override {
        ZNTPairedTest::SetUp();
        // These values are shared by the process; left over from an earlier test they would shift
        // the packet numbers and the favourites' state.
        kq::detail::resetFavoritesStatePath();
        kq::detail::resetReceivedPacketNumber();
        kq::detail::resetPacketCounter();
        link = QLXTestLink::install();
        QLXDeviceProperties p;
        p.productBuildVersion = "16R200";
        link->pairWatch(watch, p);
        peer = ZWTestPeer::init(kService);
        link->addPeer(watch, peer->linkPeer());
        peer->setMetadataAnswer({{"encoding", "fast"}});
        shadow = ZNTContactsShadow::init();
        delegate = std::make_shared<ServiceDelegate>();
        delegate->shadow = shadow;
        // The manager and the delegate share one shadow, so a reset made through the controller is
        // seen by the next sending session.
        delegate->controller = ZNTSyncController::initWithManagers(ZNTContactsSyncManager::initWithShadow(shadow),
                                                                   ZNTFavoritesSyncManager::init());
        delegate->reporter = ZNTProgressTestifier::initWithSession(nullptr);
        // Keeps the census out of the received lists; the test that wants it switches this on.
        KQDeviceTesting::setInternalInstall(false);
        service = ZWService::initWithServicePriorityAsMasterStoreOptions(kService, 0, true);
        service->setDelegateQueue(delegate, KQQueue::serial("test.contacts.delegate"));
        KQErrorRef error;
        // Resumed last, once the peer, its metadata answer and the delegate are in place, since
        // sessions may start from here on.
        ASSERT_TRUE(service->resume(&error));
    }
    void TearDown() override {
        // The service goes before the delegate it calls, and the queues are drained before the
        // install override is lifted.
        service.reset();
        delegate.reset();
        shadow.reset();
        runUntilIdle();
        KQDeviceTesting::setInternalInstall(std::nullopt);
        ZNTPairedTest::TearDown();
    }

    // A later modification date under the same id is what makes a contact count as changed.
    static PCMutableContactRef contact(const std::string& id, double modified1970 = 1000) {
        auto c = PCMutableContact::initWithIdentifier(id);
        c->setFamilyName("F" + id);
        c->setModificationDate(KQDate::dateWithTimeIntervalSince1970(modified1970));
        return c;
    }
    // "c0007": the prefix, then the number in four digits.
    static std::string numbered(const std::string& prefix, int i) {
        // The padding makes text order match number order up to 9999: "c0009" comes before
        // "c0010", where "c9" would come after "c10".
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d", i);
        return prefix + digits;
    }
    static std::vector<PCMutableContactRef> contacts(int n, const std::string& prefix = "c") {
        std::vector<PCMutableContactRef> out;
        for (int i = 0; i < n; ++i) out.push_back(contact(numbered(prefix, i)));
        return out;
    }

    // Runs one delta session to its end; answers what the watch took.
    std::vector<Received> sync(bool reset = false) {
        // Counted beforehand, to prove that exactly one session ran and that the last one belongs
        // to this call. Without a new session the result is empty, not the changes of an earlier
        // one.
        const size_t before = peer->sessions().size();
        if (reset) {
            // Both sides have to be told: the controller drops what it believes the watch has, and
            // the kit is asked for a reset session instead of a delta.
            delegate->controller->resetSyncState();
            service->setNeedsResetSync();
        } else {
            service->setHasChangesAvailable();
        }
        runUntilIdle();
        auto sessions = peer->sessions();
        EXPECT_EQ(sessions.size(), before + 1);
        std::vector<Received> out;
        if (sessions.size() <= before) return out;
        for (const auto& change : sessions.back().changes) {
            auto envelope = ZNTPBSyncObject::initWithData(change.bytes);
            if (!envelope) {
                out.push_back({"unreadable"});
                continue;
            }
            Received r;
            r.packet = static_cast<uint32_t>(envelope->sequenceNumber());
            // Indexed by the kit's change type, where 1 is add, 2 change and 3 delete. The word
            // comes from the type sent along with the bytes, not from the kind of object in the
            // envelope.
            const char* kinds[] = {"", "add ", "change ", "delete "};
            if (envelope->hasKdSyncObject() || envelope->hasKdDeleteObject()) {
                r.what = std::string(kinds[change.type]) + change.identifier;
            } else if (envelope->hasFavoritesSyncObject()) {
                r.what = "favorites";
            } else if (envelope->hasCountValidationObject()) {
                r.what = "census";
            }
            out.push_back(r);
        }
        return out;
    }
    static std::vector<std::string> whats(const std::vector<Received>& received) {
        std::vector<std::string> out;
        for (const auto& r : received) out.push_back(r.what);
        return out;
    }
    // The cast gives null when the last session was a receiving one. back() needs at least one
    // session, so sync has to run first.
    std::shared_ptr<ZNTPendrowSession> lastSending() const {
        return std::dynamic_pointer_cast<ZNTPendrowSession>(delegate->delegates.back());
    }
    // Reads the serializer from the session itself, as it stands after the run.
    std::shared_ptr<ZNTSerializer> lastSerializer() const {
        return std::dynamic_pointer_cast<ZNTSerializer>(delegate->sessions.back()->serializer());
    }

    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<ZWTestPeer> peer;
    ZNTContactsShadowRef shadow;
    std::shared_ptr<ServiceDelegate> delegate;
    ZWServiceRef service;
};

TEST_F(ZNTSyncSessionTest, NewContactsGoOutInWalkOrderWithConsecutivePacketNumbersThenTheFavourites) {
    // A batch of 50 and a smaller one.
    PCContactStoreTesting::seedContacts(contacts(55));
    auto received = sync();
    // 55 contacts and one favourites message.
    ASSERT_EQ(received.size(), 56u);
    for (int i = 0; i < 55; ++i) {
        EXPECT_EQ(received[i].what, numbered("add c", i));
    }
    EXPECT_EQ(received.back().what, "favorites");
    // The kit's window refuses changes along the way; a refused change took no number, so
    // the numbers still count up by one from the first, which carries bit 31.
    EXPECT_GT(log().count("enqueueChange returned NO. I'LL BE BACK!"), 0u);
    // The test sets no random source, so the value of the first number is unknown and just its
    // mark can be checked.
    EXPECT_NE(received[0].packet & 0x80000000u, 0u);
    // The inner mask takes bit 31 off the first number, and the outer one turns 0x7FFFFFFF + 1
    // into 0. So 0x92345678 must be followed by 0x12345679.
    for (size_t i = 1; i < received.size(); ++i)
        EXPECT_EQ(received[i].packet, ((received[i - 1].packet & 0x7FFFFFFFu) + 1) & 0x7FFFFFFFu) << i;
    // The count covers contacts alone; the favourites are not in it.
    EXPECT_EQ(lastSending()->count(), 55u);
    // One line for each contact although changes were refused on the way, so a refused contact is
    // offered again without being selected again.
    EXPECT_EQ(log().count("Selecting newbie: "), 55u);
    EXPECT_TRUE(delegate->ends.back() == nullptr);
    EXPECT_TRUE(delegate->reporter->calledDidComplete());
    EXPECT_GT(delegate->reporter->lastProgress(), 0.65);  // the walk's share of the progress
}

TEST_F(ZNTSyncSessionTest, DeltasCarryOnlyWhatChangedAndDeletionsComeLast) {
    PCContactStoreTesting::seedContacts({contact("a"), contact("b"), contact("c")});
    // Three adds and the favourites. This run also fills the shadow that the later deltas are
    // compared with.
    ASSERT_EQ(sync().size(), 4u);

    // Nothing changed: only the favourites; the count stays 0.
    EXPECT_EQ(whats(sync()), (std::vector<std::string>{"favorites"}));
    EXPECT_EQ(lastSending()->count(), 0u);

    // Seeding "b" again with a later date replaces it, while "c" stays in the store unchanged and
    // must not be sent.
    PCContactStoreTesting::seedContacts({contact("b", 2000), contact("d")});
    auto request = PCSaveRequest::init();
    request->deleteContact(contact("a"));
    ASSERT_TRUE(PCContactStore::init()->executeSaveRequestError(request, nullptr));
    // "a" is in the shadow but no longer in the store. That can be known only after the whole
    // walk, so its deletion follows the changes and adds.
    EXPECT_EQ(whats(sync()), (std::vector<std::string>{"change b", "add d", "delete a", "favorites"}));
    EXPECT_EQ(log().count("Selecting ghost: "), 1u);
    EXPECT_EQ(whats(sync()), (std::vector<std::string>{"favorites"}));  // the shadow followed

    // After a reset of the sync state every contact is new and nothing is deleted.
    EXPECT_EQ(whats(sync(true)), (std::vector<std::string>{"add b", "add c", "add d", "favorites"}));
}

TEST_F(ZNTSyncSessionTest, TheCensusFollowsTheFavouritesOnInternalBuilds) {
    KQDeviceTesting::setInternalInstall(true);
    PCContactStoreTesting::seedContacts({contact("a")});
    EXPECT_EQ(whats(sync()), (std::vector<std::string>{"add a", "favorites", "census"}));
    EXPECT_EQ(log().count("Enqueuing validation"), 1u);
}

TEST_F(ZNTSyncSessionTest, TheEncodingIsTheWatchsStringAnswerUnlessForced) {
    struct Case {
        KQDictionary answer;
        std::optional<std::string> forced;
        std::string expected;
    };
    // The answer counts only as a string naming a known encoding. An empty answer, an array or an
    // unknown name gives vCard, and a forced preference wins over a valid answer.
    const Case cases[] = {
        {{{"encoding", "fast"}}, std::nullopt, "fast"},
        {{{"encoding", "pbuf"}}, std::nullopt, "pbuf"},
        {{}, std::nullopt, "vCard"},
        {{{"encoding", KQArray{"fast"}}}, std::nullopt, "vCard"},
        {{{"encoding", "morse"}}, std::nullopt, "vCard"},
        {{{"encoding", "fast"}}, "pbuf", "pbuf"},
    };
    PCContactStoreTesting::seedContacts({contact("a")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected + " from " + c.answer.description());
        peer->setMetadataAnswer(c.answer);
        if (c.forced) {
            KQPreferences::sharedInstance()->setValueForKey(ZNTCardfileSyncDomain, ZNTForceEncodingKey, *c.forced);
        } else {
            // Preferences persist between rounds, so a case without a forced value clears the key
            // rather than relying on its being unset.
            KQPreferences::sharedInstance()->removeValueForKey(ZNTCardfileSyncDomain, ZNTForceEncodingKey);
        }
        // The changes themselves don't matter here. From the second round on there is no new
        // contact to send, yet the session still picks a serializer.
        sync();
        auto serializer = lastSerializer();
        ASSERT_TRUE(serializer);
        EXPECT_EQ(serializer->options(),
                  (KQDictionary{{ZNTSyncOptionEncoding, c.expected}, {ZNTSyncOptionRemote, "16R200"}}));
    }
    // Three cases end in vCard but just one logs this line, so the ways of getting there are not
    // alike.
    EXPECT_EQ(log().count("Flailing back to vCard."), 1u);
}

TEST_F(ZNTSyncSessionTest, AWatchEndingWithAnErrorStopsTheProducerWithoutAnotherBatch) {
    // 120 contacts would take three batches of 50, 50 and 20, so fewer than 50 received means that
    // the watch ended the session within the first.
    PCContactStoreTesting::seedContacts(contacts(120));
    peer->setEndsWithError(23, 10);
    auto received = sync();
    EXPECT_LT(received.size(), 50u);
    ASSERT_TRUE(delegate->ends.back());
    EXPECT_EQ(delegate->ends.back()->code(), 23);
    EXPECT_EQ(log().count("Setting exitNow flag on session"), 1u);
    // The flag tells the producer to give up; without it the producer could go on waiting for a
    // call that will not come again.
    EXPECT_TRUE(lastSending()->exitNow());
    EXPECT_TRUE(delegate->reporter->calledDidComplete());
    // The producer stopped: the session object is released once the kit lets go of it.
    std::weak_ptr<ZNTSyncSession> weak = delegate->delegates.back();
    // Both vectors must be emptied, as either could keep the session object alive. A producer
    // still running would hold it too, and the weak pointer would not expire.
    delegate->delegates.clear();
    delegate->sessions.clear();
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ZNTSyncSessionTest, AProducerThatStopsOnItsOwnWakesTheWaitingCallAndTheSessionStops) {
    struct Case {
        int good;  // contacts before the one without a key
        size_t mostSent;
    };
    // At the first call, and while the first full batch is handed out (how much of it
    // crosses depends on when the stop is seen).
    for (const Case& c : {Case{0, 0}, Case{55, 50}}) {
        SCOPED_TRACE(c.good);
        // With the shadow emptied and a prefix of its own for each round, the contacts count as
        // new, for example "k00007" in the first round and "k550007" in the second.
        shadow->deleteAll();
        PCContactStoreTesting::seedContacts(contacts(60, "k" + std::to_string(c.good)));
        delegate->reality = std::make_shared<KeylessReality>(c.good);
        auto received = sync();
        EXPECT_LE(received.size(), c.mostSent);
        ASSERT_TRUE(delegate->ends.back());
        // The session ends with the kit's stop code, but the sending side has captured no error of
        // its own: a producer that quits is a stop, not a failure that was passed on.
        EXPECT_EQ(delegate->ends.back()->code(), ZWErrorCodeStopped);
        EXPECT_FALSE(lastSending()->capturedError());
    }
    // One line for each of the two cases, so the walk ends at the first null.
    EXPECT_EQ(log().count("forEachContact iterator handed us a nil element."), 2u);
}

TEST_F(ZNTSyncSessionTest, ACollisionLeavesTheCoordinatorSessionUncompleted) {
    auto reporter = ZNTProgressTestifier::initWithSession(nullptr);
    auto session = ZNTSyncSession::initWithSyncController(delegate->controller);
    session->setProgressReporter(reporter);
    PCContactStoreTesting::seedContacts({contact("a")});
    // Run for its session object, which the end calls below need as an argument. The two sessions
    // built by hand are never attached to the service; their end is reported to them directly.
    sync();
    auto zwSession = delegate->sessions.back();
    session->syncSessionDidEndWithError(zwSession, KQError::make(ZWErrorDomain, ZNTSessionCollisionCode));
    runUntilIdle();
    EXPECT_FALSE(reporter->calledDidComplete());
    // The reporter is let go without being completed, so whoever else holds it can still use it.
    EXPECT_FALSE(session->progressReporter());

    auto other = ZNTSyncSession::initWithSyncController(delegate->controller);
    auto second = ZNTProgressTestifier::initWithSession(nullptr);
    other->setProgressReporter(second);
    // The same call with another code in the same domain does complete the reporter, so the
    // exception depends on the collision code.
    other->syncSessionDidEndWithError(zwSession, KQError::make(ZWErrorDomain, 23));
    runUntilIdle();
    EXPECT_TRUE(second->calledDidComplete());
}

TEST_F(ZNTSyncSessionTest, WhatTheWatchSendsIsCheckedAndRefused) {
    std::vector<ZWTestPeer::Change> changes;
    // The first number carries bit 31 and stands for 5; 6 follows it, and 8 skips 7. That makes
    // one gap, so one out-of-sequence line.
    for (uint32_t n : {0x80000005u, 6u, 8u}) {
        auto envelope = ZNTPBSyncObject::init();
        auto record = ZNTPBKDDeleteObject::init();
        record->setGuid("w");
        envelope->setKdDeleteObject(record);
        // The field is signed. The cast keeps all 32 bits, so 0x80000005 travels as a negative
        // number and its mark survives.
        envelope->setSequenceNumber(static_cast<int32_t>(n));
        changes.push_back({ZWChangeTypeAdd, "w", "", envelope->data()});
    }
    // In protobuf's variable-length numbers a byte of 0xFF says that another follows, so these
    // bytes break off before the first field tag is complete.
    changes.push_back({ZWChangeTypeAdd, "junk", "", KQData{0xFF, 0xFF, 0xFF}});
    const std::string id = peer->openIncomingSession(changes, false, {}, 8);
    runUntilIdle();
    // The received number is logged without bit 31, unlike the sending side's line, which keeps
    // it.
    EXPECT_EQ(log().count("receive R_PKT_NUM: 0000_0005"), 1u);
    EXPECT_EQ(log().count("PACKET NUMBER OUT OF SEQUENCE"), 1u);
    // The "tl" facility carries the sending session's failure line alone; this one is the daemon's own.
    const auto lines = log().lines();
    auto outOfSequence = std::find_if(lines.begin(), lines.end(), [](const KQLogLine& line) {
        return line.fullText.find("PACKET NUMBER OUT OF SEQUENCE") != std::string::npos;
    });
    // Has to stop the test here, because the next lines dereference the iterator.
    ASSERT_NE(outOfSequence, lines.end());
    EXPECT_EQ(outOfSequence->category, "phone");
    EXPECT_EQ(outOfSequence->level, KQLogLevel::Error);
    EXPECT_EQ(log().count("Unrecognized object"), 1u);
    EXPECT_EQ(log().count("--mark--"), 1u);
    ASSERT_TRUE(peer->session(id));
    // Not even the two deletions that arrived in sequence are acknowledged.
    EXPECT_EQ(peer->session(id)->acknowledgedByPhone, 0u);
    ASSERT_TRUE(delegate->ends.back());

    // The older protocol's entry types every change 2.
    ZNTSerializer serializer;
    auto envelope = ZNTPBSyncObject::init();
    envelope->setFavoritesSyncObject(ZNTPBFavoritesSyncObject::init());
    // Type 1 goes in and 2 comes out, whereas the current entry below hands back the 3 it was
    // given.
    EXPECT_EQ(serializer.decodeChangeDataFromProtocolVersionOfType(envelope->data(), 1, 1)->changeType(), 2);
    EXPECT_EQ(serializer.changeFromDataOfType(envelope->data(), 3)->changeType(), 3);
}

TEST_F(ZNTSyncSessionTest, AResetOfTheDataStoreEmptiesTheShadow) {
    PCContactStoreTesting::seedContacts({contact("a")});
    sync();
    auto session = ZNTSyncSession::initWithSyncController(delegate->controller);
    bool done = false;
    // The completion writes to a local through a reference and may run later, so the queues are
    // drained before the flag is read. The flag starts false, so a completion that never runs
    // fails the test.
    session->resetDataStoreForSyncSessionCompletion(delegate->sessions.back(), [&](bool ok, KQErrorRef error) {
        done = ok && !error;
    });
    runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(log().count("...delete complete."), 1u);
    // The store has not changed, but with an empty shadow "a" counts as new and is sent as an add
    // again.
    EXPECT_EQ(whats(sync()), (std::vector<std::string>{"add a", "favorites"}));
}

}  // namespace
