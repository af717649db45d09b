/*
 * Drives the recents model from outside and checks what it announces, caches and sends. A test
 * seeds telephony or contacts through the testing hooks, makes a controller, lets the queues drain
 * with runUntilIdle and then reads the controller, the announcement counters, the log or the
 * journals. The fixture hands the controllers one shared history object, which the tests also use
 * as the sender of history notifications. Order matters: seed first, then create, and drain before
 * checking a counter, because work that is still queued has not been counted yet.
 */
#include <gtest/gtest.h>

#include "phone/Ringset/Recents/PHRecentsController.h"
#include "phone/Ringset/tests/RecentCallFixture.h"
#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/intl/KQLocale.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"

namespace {

// Passes false for the participant, so the call has a caller id and a handle type but no remote
// participant handles. Tests of group calls set the handles themselves.
QYRecentCallRef makeCall(const std::string& id, const std::string& caller, WXHandleType type = WXHandleType::PhoneNumber) {
    return makeRecentCall(id, caller, type, false);
}

// Keeps the shared history and the announcement counters for one test. The counters start at zero
// and are not reset within a test, so later checks compare with the running total.
class PHRecentsControllerTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        history_ = WXCallHistoryController::initWithCoalescingStrategyOptions(WXCallHistoryCoalescingStrategy::None, WXCallHistoryControllerOptionsAllCalls);
        auto history = history_;
        // The lambda holds its own reference and returns the same object for each request. The
        // tests rely on that identity when they post notifications with history_ as the sender.
        PHRecentsController::setCallHistoryControllerSource([history] { return history; });
    }
    void TearDown() override {
        // The source holds a second reference to the history, so resetting history_ alone would
        // leave the object alive and reachable for the next test.
        PHRecentsController::setCallHistoryControllerSource(nullptr);
        history_.reset();
        PhoneTest::TearDown();
    }
    // Counts both announcements of `controller` until the test ends.
    void count(const PHRecentsControllerRef& controller) {
        auto& center = KQNotificationCenter::defaultCenter();
        // The observers filter on this controller as the sender and write through pointers to the
        // fixture's counters, so those counters must outlive any notification that is still to be
        // delivered. What was posted before this call is not counted.
        for (auto [name, counter] : {std::pair{PHRecentsControllerRecentCallsDidChangeNotification, &changes_},
                                     std::pair{PHRecentsControllerUnreadCallCountDidChangeNotification, &unread_}})
            center.addObserverForName(name, controller.get(), nullptr, [counter](const KQNotification&) { ++*counter; });
    }
    WXCallHistoryControllerRef history_;
    int changes_ = 0, unread_ = 0;
};

// Covers the time between init and the first drain: reads made there must already see the loaded
// calls, and the load itself must stay silent.
TEST_F(PHRecentsControllerTest, QueueLabelAndRequestsRightAfterInitSeeTheSetUp) {
    WXTelephonyTesting::addRecentCalls({makeCall("a", "5551234")});
    // Drains the telephony side first, so that the call is in the history before the controller
    // starts to load.
    runUntilIdle();
    auto controller = XNRecentsController::init();
    EXPECT_EQ(controller->serialQueue()->label(), "com.orvane.callwright.XNRecentsController.serialQueue");
    EXPECT_EQ(controller->serialQueue()->qos(), KQQoS::Background);
    // Read before anything ran: it waits behind the set-up block.
    ASSERT_EQ(controller->recentCalls()->size(), 1u);
    EXPECT_EQ(controller->unreadCallCount(), 0u);
    bool inline_ = false;
    // The block is only queued here and runs in the runUntilIdle below. It captures inline_ by
    // reference, so that drain has to happen before the test returns.
    controller->serialQueue()->async([&] {
        // A public read from inside the queue must not wait for itself.
        inline_ = controller->recentCalls()->size() == 1 && !controller->contactStore();
    });
    // Registered before the drain, so that an announcement of the first load would be caught by
    // the check at the end.
    count(controller);
    runUntilIdle();
    EXPECT_TRUE(inline_);
    EXPECT_EQ(changes_, 0) << "the first load is not announced";
}

// Follows one missed call through its life: added, counted as unread, marked as read and deleted.
// The unread total goes 0, 1, 0 and is announced twice, once for each real change.
TEST_F(PHRecentsControllerTest, HistoryChangesAreAnnouncedByIdentityAndUnreadOnlyOnChange) {
    auto controller = PHRecentsController::init();
    count(controller);
    runUntilIdle();
    auto& center = KQNotificationCenter::defaultCenter();
    // The same array object again: nothing to announce.
    center.postNotificationName(WXCallHistoryControllerRecentCallsDidChangeNotification, history_.get());
    runUntilIdle();
    EXPECT_EQ(changes_, 0);

    // The missed status and the cleared read flag together make this call count as unread; the
    // calls of the test above leave the unread count at 0.
    auto missed = makeCall("m", "5559876");
    missed->setCallStatus(kQYCallStatusMissed);
    missed->setRead(false);
    WXTelephonyTesting::addRecentCalls({missed});
    runUntilIdle();
    EXPECT_EQ(controller->recentCalls()->size(), 1u);
    // A lower bound, because the number of list announcements for one added call is not part of
    // what is checked. The unread announcements below are checked exactly.
    EXPECT_GE(changes_, 1);
    EXPECT_EQ(controller->unreadCallCount(), 1u);
    EXPECT_EQ(unread_, 1);
    // The same count again posts nothing.
    center.postNotificationName(WXCallHistoryControllerUnreadCallCountDidChangeNotification, history_.get());
    // Tries the second way to the count, the setter, with the value it already has. Neither the
    // notification above nor this call may raise unread_ beyond 1.
    controller->setUnreadCallCount(1);
    runUntilIdle();
    EXPECT_EQ(unread_, 1);
    // No sender: nothing to read the count from.
    center.postNotificationName(WXCallHistoryControllerUnreadCallCountDidChangeNotification);
    runUntilIdle();
    EXPECT_EQ(controller->unreadCallCount(), 1u);

    // The count drops from 1 to 0, which is a change, so the second unread announcement is due.
    controller->markRecentCallsAsRead();
    runUntilIdle();
    EXPECT_EQ(controller->unreadCallCount(), 0u);
    EXPECT_EQ(unread_, 2);
    controller->deleteAllRecentCalls();
    runUntilIdle();
    EXPECT_TRUE(controller->recentCalls()->empty());
}

// Checks which events empty the item cache and that a collaborator set twice still causes one
// reaction. A second registration would show up as two announcements for one event.
TEST_F(PHRecentsControllerTest, InvalidationTableAndTheSameCollaboratorTwice) {
    WXTelephonyTesting::addRecentCalls({makeCall("a", "5551234")});
    runUntilIdle();
    auto controller = PHRecentsController::init();
    auto store = PCContactStore::init();
    auto manager = WXCallProviderManager::init();
    controller->setCallProviderManager(manager);
    controller->setContactStore(store);
    controller->setContactStore(store);
    controller->setCallProviderManager(manager);
    count(controller);
    auto call = controller->recentCalls()->front();
    // Gives the call a provider the manager knows, so that the provider lookup further down
    // succeeds and has something to put in the provider cache.
    call->setServiceProvider(manager->telephonyProvider()->identifier());

    // 1 when the event emptied the item cache (the item is built anew), else 0.
    auto buildsAfter = [&](const std::function<void()>& event) {
        auto before = controller->itemForRecentCall(call);
        int announced = changes_;
        event();
        runUntilIdle();
        auto after = controller->itemForRecentCall(call);
        EXPECT_EQ(changes_, announced + 1) << "one announcement per event";
        return before == after ? 0 : 1;
    };
    auto& center = KQNotificationCenter::defaultCenter();
    EXPECT_EQ(buildsAfter([&] { center.postNotificationName(PCContactStoreDidChangeNotification); }), 1)
        << "the store was set twice but is observed once";
    EXPECT_EQ(buildsAfter([&] { center.postNotificationName(KQCurrentLocaleDidChangeNotification); }), 1);
    EXPECT_EQ(buildsAfter([&] { center.postNotificationName(UXApplicationSignificantTimeChangeNotification); }), 1);

    WXCallProviderRef provider;
    // Provider lookups and reads of the provider cache are made inside performSynchronousBlock.
    // The block has finished when the call returns, so the captured local can be read on the next
    // line.
    controller->performSynchronousBlock([&] { provider = controller->fetchCallProviderForRecentCall(*call); });
    ASSERT_TRUE(provider);
    // Calls the manager's callback directly, while the setProviders case below reaches the
    // controller through the manager. Both must empty the item cache, yet the provider found above
    // stays cached.
    EXPECT_EQ(buildsAfter([&] { controller->providersChangedForProviderManager(*manager); }), 1);
    bool kept = false;
    controller->performSynchronousBlock([&] { kept = controller->callProviderCache().contains(call->serviceProvider()); });
    EXPECT_TRUE(kept) << "the provider cache survives a providers change";
    // The manager was set twice but tells the controller once.
    EXPECT_EQ(buildsAfter([&] { WXTelephonyTesting::setProviders(manager->providers()); }), 1);

    auto cache = WXMetadataCache::initWithDataProviders({WXMapsMetadataCacheDataProvider::init()});
    controller->setMetadataCache(cache);
    controller->setMetadataCache(cache);
    // Moving the test clock on by one lets the cache's pending batch go out, and its answer is the
    // event that empties the item cache.
    EXPECT_EQ(buildsAfter([&] {
                  KQDispatchTesting::advance(1);
                  runUntilIdle();
              }),
              1)
        << "the cache answers the one batch of the first setting";
    // Another cache's answer is not ours.
    auto other = WXMetadataCache::initWithDataProviders({});
    // The sender is a cache that was not given to the controller, so the total must stay where it
    // was.
    int announced = changes_;
    center.postNotificationName(WXMetadataCacheDidFinishUpdatingNotification, other.get());
    runUntilIdle();
    EXPECT_EQ(changes_, announced);
}

// Checks the comparison of the shown list with a fresh one. It gives row numbers in the fresh list
// when insertions alone lead from one to the other, and no value when something was removed or
// moved.
TEST_F(PHRecentsControllerTest, RowsToInsertFollowTheShownOrder) {
    auto a = makeCall("a", "1"), b = makeCall("b", "2"), c = makeCall("c", "3"), d = makeCall("d", "4");
    struct Case {
        std::vector<QYRecentCallRef> shown, fresh;
        // An empty list of rows and no value mean different things: the first says that nothing
        // has to be inserted, the second that insertions cannot produce the new list.
        std::optional<std::vector<int64_t>> rows;
    };
    // In the first case a and b keep their order within c, a, d, b, so the new elements are c at
    // row 0 and d at row 2. Swapping a and b, or dropping a, cannot be written as insertions and
    // gives no value.
    const Case cases[] = {
        {{a, b}, {c, a, d, b}, std::vector<int64_t>{0, 2}},
        {{a, b}, {b, a}, std::nullopt},
        {{}, {a}, std::vector<int64_t>{0}},
        {{}, {}, std::vector<int64_t>{}},
        {{a}, {}, std::nullopt},
        // Equal elements count, not the same objects.
        {{a}, {c, a->recentCallCopy()}, std::vector<int64_t>{0}},
    };
    for (const auto& k : cases) {
        auto got = PHRecentsController::indexPathsToInsertIntoCachedRecentCallsFromBackingRecentCalls(k.shown, k.fresh);
        ASSERT_EQ(got.has_value(), k.rows.has_value()) << k.shown.size() << " " << k.fresh.size();
        // The assertion above has already matched presence with the expected row, so a missing
        // result is correct here and has no rows to compare.
        if (!got) continue;
        std::vector<int64_t> rows;
        for (const auto& path : *got) {
            EXPECT_EQ(path.section, 0);
            rows.push_back(path.row);
        }
        EXPECT_EQ(rows, *k.rows);
    }
}

// Covers the conversions between stored handle types and telephony handles, including values
// outside the named types, and then the rule for the line badge.
TEST_F(PHRecentsControllerTest, HandleTypeMaps) {
    // The type is a plain integer, so that the table can hold numbers without a named handle type.
    // An unlisted 7 is read as a phone number, while 0 and 1 both become generic.
    struct Participant { int64_t type; WXHandleType expected; };
    for (auto c : {Participant{0, WXHandleType::Generic}, Participant{1, WXHandleType::Generic},
                   Participant{2, WXHandleType::PhoneNumber}, Participant{3, WXHandleType::EmailAddress},
                   Participant{7, WXHandleType::PhoneNumber}}) {
        auto handle = QYHandleRingset::tuHandle(QYHandle{static_cast<WXHandleType>(c.type), "v"});
        ASSERT_TRUE(handle) << c.type;
        EXPECT_EQ(handle->type(), c.expected) << c.type;
    }
    EXPECT_FALSE(QYHandleRingset::tuHandle(QYHandle{WXHandleType::PhoneNumber, ""}));

    struct Call { int64_t type; const char* caller; WXHandleType forRecentCall; bool hasHandle; };
    for (auto c : {Call{2, "5551234", WXHandleType::PhoneNumber, true}, Call{3, "a@b.org", WXHandleType::EmailAddress, true},
                   Call{0, "a@b.org", WXHandleType::EmailAddress, true}, Call{0, "5551234", WXHandleType::PhoneNumber, true},
                   Call{1, "ann", WXHandleType::Generic, true}, Call{9, "ann", WXHandleType::Generic, false}}) {
        auto call = makeCall("x", c.caller, static_cast<WXHandleType>(c.type));
        EXPECT_EQ(WXHandleRingset::handleTypeForRecentCall(*call), c.forRecentCall) << c.type << c.caller;
        EXPECT_EQ(QYRecentCallRingset::handle(*call) != nullptr, c.hasHandle) << c.type;
    }
    EXPECT_FALSE(WXHandleRingset::handleForRecentCall(*makeCall("x", "")));
    EXPECT_FALSE(QYRecentCallRingset::handle(*makeCall("x", "")));

    // The badge needs both line identifiers, and they must be equal. The steps below go through a
    // missing outgoing line, the same line twice and two different lines.
    auto call = makeCall("x", "1");
    KQUUID line = KQUUID::UUID();
    call->setLocalParticipantUUID(line);
    EXPECT_FALSE(QYRecentCallRingset::supportsLocalParticipantBadge(*call));
    call->setOutgoingLocalParticipantUUID(line);
    EXPECT_TRUE(QYRecentCallRingset::supportsLocalParticipantBadge(*call));
    call->setOutgoingLocalParticipantUUID(KQUUID::UUID());
    EXPECT_FALSE(QYRecentCallRingset::supportsLocalParticipantBadge(*call));
}

// Uses the store's fetch journal to tell a cached answer from a new lookup. Found contacts and
// failed lookups are both remembered until the store reports a change.
TEST_F(PHRecentsControllerTest, ContactsAreCachedByHandleValueUntilContactsChange) {
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    // Stored with country code and spaces, while the lookups below use 5551234567, so a hit also
    // shows that the numbers are matched by meaning and not as plain text.
    ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("work", {"+1 555 123 4567"})});
    PCContactStoreTesting::seedContacts({ann});
    auto controller = PHRecentsController::init();
    controller->setContactStore(PCContactStore::init());
    runUntilIdle();
    auto call = makeCall("a", "5551234567");
    const auto& keys = PHRecentsControllerContactKeys();
    // The tests compare differences in this size, not absolute values, so fetches made earlier do
    // not disturb them.
    auto fetches = [] { return PCContactStoreTesting::fetchJournal().size(); };

    size_t before = fetches();
    EXPECT_FALSE(controller->contactForHandleKeyDescriptorsRecentCall(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, ""),
                                                                      keys, *call));
    EXPECT_EQ(fetches(), before) << "an empty value never reaches the store";

    auto found = controller->contactForHandleKeyDescriptorsRecentCall(
        WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "5551234567"), keys, *call);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->givenName(), "Ann");
    // A later caller gets the cached contact whatever it asks; what it lacks reads as not available.
    auto again = controller->contactForHandleKeyDescriptorsRecentCall(
        WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "5551234567"), {PCContactIdentifierKey}, *call);
    EXPECT_EQ(again, found);
    EXPECT_FALSE(again->isKeyAvailable(PCContactBirthdayKey));

    // The first lookup reaches the store and finds nothing; the second must be answered from the
    // remembered miss, so the journal grows by one and not by two.
    auto stranger = WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "5559999999");
    before = fetches();
    EXPECT_FALSE(controller->contactForHandleKeyDescriptorsRecentCall(stranger, keys, *call));
    EXPECT_FALSE(controller->contactForHandleKeyDescriptorsRecentCall(stranger, keys, *call));
    EXPECT_EQ(fetches(), before + 1) << "an absent contact is looked up once";
    // The change also has to drop remembered misses. Otherwise a contact added later would stay
    // unknown for a number that was looked up before.
    KQNotificationCenter::defaultCenter().postNotificationName(PCContactStoreDidChangeNotification);
    runUntilIdle();
    EXPECT_FALSE(controller->contactForHandleKeyDescriptorsRecentCall(stranger, keys, *call));
    EXPECT_EQ(fetches(), before + 2) << "until contacts change";
}

// Goes through calling back: building a dial request, launching it, a launch that fails, and
// joining a group. The launch and join journals show what really went out.
TEST_F(PHRecentsControllerTest, CallingBackWithDialAndJoinRequests) {
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("home", {"5551234567"})});
    PCContactStoreTesting::seedContacts({ann});
    auto controller = PHRecentsController::init();
    auto manager = WXCallProviderManager::init();
    controller->setCallProviderManager(manager);
    controller->setContactStore(PCContactStore::init());
    runUntilIdle();

    auto call = makeCall("a", "5551234567");
    auto request = controller->dialRequestForRecentCall(*call);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->contactIdentifier(), ann->identifier());
    // A number without a contact still gets a request, just without a contact identifier. An
    // unknown provider, as below, gives no request at all.
    EXPECT_FALSE(controller->dialRequestForRecentCall(*makeCall("b", "5550000000"))->contactIdentifier());

    auto unknownProvider = makeCall("c", "5551234567");
    unknownProvider->setServiceProvider("com.example.none");
    EXPECT_FALSE(controller->dialRequestForRecentCall(*unknownProvider));
    EXPECT_TRUE(log().containsLine("Could not create a dial request for the recent call (<private>)."));

    controller->performDialRequestForRecentCall(*call);
    runUntilIdle();
    EXPECT_EQ(WXTelephonyTesting::launchJournal().size(), 1u);
    // Has to be set before the request is performed, since it applies to the launch that comes
    // next.
    WXTelephonyTesting::failNextLaunch(KQError::errorWithDomain("test", 1, {}));
    controller->performDialRequestForRecentCall(*call);
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Error initiating dial request <private>: <private>")) << "the number stays private";

    // A group call has no caller id, so the people to join come from its participant handles. The
    // entry in the journal is expected to ask for video.
    auto group = makeCall("g", "");
    group->setRemoteParticipantHandles({{WXHandleType::PhoneNumber, "5551234567"}, {WXHandleType::EmailAddress, "b@c.org"}});
    controller->performJoinRequestForRecentCall(*group);
    runUntilIdle();
    ASSERT_EQ(WXTelephonyTesting::joinJournal().size(), 1u);
    EXPECT_NE(WXTelephonyTesting::joinJournal()[0].find("video=1"), std::string::npos) << WXTelephonyTesting::joinJournal()[0];
    // Neither a caller id nor participants: nothing is sent, so the join journal keeps its one
    // entry and the log gets one line.
    controller->performJoinRequestForRecentCall(*makeCall("n", ""));
    EXPECT_EQ(WXTelephonyTesting::joinJournal().size(), 1u);
    EXPECT_EQ(log().count("Could not create join request for recent call"), 1u);

    // Neither the missing provider nor the empty join is an error: both go out at the default level.
    auto stranger = makeCall("s", "5551234");
    stranger->setServiceProvider("no.such.provider");
    WXCallProviderRef none;
    controller->performSynchronousBlock([&] { none = controller->fetchCallProviderForRecentCall(*stranger); });
    EXPECT_FALSE(none);
    for (const char* text : {"Could not create join request for recent call",
                             "Could not retrieve a call provider for the specified recent call:"}) {
        // Counts the matches besides checking their level, because a text that was not logged at
        // all would otherwise pass the loop unnoticed.
        size_t found = 0;
        for (const auto& line : log().lines())
            if (line.fullText.find(text) != std::string::npos) {
                ++found;
                EXPECT_EQ(line.level, KQLogLevel::Default) << text;
            }
        EXPECT_EQ(found, 1u) << text;
    }
}

}  // namespace
