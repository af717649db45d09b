// datebooksyncd through real processes: the launch host starts it for a
// change committed to the calendar store under the test root, the watch
// simulator's companion-sync peer plays the watch, a test registry serves the
// pairing, and this process seeds the store and reads what the watch got.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatusReporter.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "calendar-sync/ZAVSyncBundle/ZAVRPCEndpoint.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncController.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"
#include "platform/testing/XTYTestCoordinator.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"
#include "platform/testing/KQIntegrationTest.h"
#include "sync-support/JYWMessaging.h"

namespace {

class DatebookSyncIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override
    {
        KQIntegrationTest::SetUp();
        std::filesystem::create_directories(root() + "/System/Share/LaunchDaemons");
        // The phone's marker, as scripts/run.sh writes it; the host skips it.
        KQPlist::write(KQDictionary{}, root() + ZAVPhoneRoleMarkerPath, KQPlistFormat::XML);
        installDaemonFolder(KQ_TEST_CALENDAR_FOLDER);
        startSimulator({{"Peers", KQArray{"calendar"}}});
        startHost();
        startHelper(KQ_TEST_REGISTRY_PEER_PATH, "registry ready", {"registry", KQUUID::random().UUIDString()}, registryPid_);
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
        local_ = KQCalendarStoreTesting::seedLocalStore();
    }
    void TearDown() override
    {
        stopHost();
        stopHelper(registryPid_);
        KQIntegrationTest::TearDown();
    }

    KQCalendarObjectIDRef event(const KQCalendarObjectIDRef& calendar, const std::string& uid, const std::string& title)
    {
        const double now = KQDate::now().timeIntervalSinceReferenceDate();
        return KQCalendarStoreTesting::seedEvent(calendar, {{"uniqueIdentifier", uid}, {"title", title},
                                                            {"startDate", KQDate(now + 3600)}, {"endDate", KQDate(now + 7200)}});
    }
    // The sessions the watch has seen, once `count` of them have ended (within the patience).
    KQArray endedSessions(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        KQArray sessions;
        while (std::chrono::steady_clock::now() < deadline) {
            auto status = simulator({{"op", "companionSync"}, {"service", ZAVSyncServiceName}});
            if (!status)
                break;
            sessions = status->get("sessions").arrayValue();
            size_t ended = 0;
            for (size_t i = 0; i < sessions.count(); ++i)
                ended += sessions[i].dictionaryValue().get("endCode").isNil() ? 0 : 1;
            if (ended >= count)
                break;
        }
        return sessions;
    }
    static std::vector<std::string> identifiers(const KQValue& session)
    {
        std::vector<std::string> out;
        KQArray changes = session.dictionaryValue().get("changes").arrayValue();
        for (size_t i = 0; i < changes.count(); ++i)
            out.push_back(changes[i].dictionaryValue().get("identifier").stringValue());
        return out;
    }
    static bool contains(const std::vector<std::string>& list, const std::string& item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    // The status service's answer to an entitled client; nullopt when the call failed.
    static std::optional<bool> faultsPending()
    {
        auto connection = KQQIPCConnection::initWithServiceName(ZAVStatusReporterServiceName);
        connection->setRemoteObjectInterface(ZAVStatusReporterQIPCInterface());
        connection->resume();
        std::optional<bool> answer;
        connection->synchronousRemoteObjectProxyWithErrorHandler<ZAVStatusReporterProtocol>([](KQErrorRef) {})
            ->isSyncingReply([&](bool pending) { answer = pending; });
        connection->invalidate();
        return answer;
    }

    // Asks until the answer is `expected` (the daemon handles a session's end after the watch saw it).
    static bool faultsPendingBecomes(bool expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            auto answer = faultsPending();
            if (!answer)
                return false;
            if (*answer == expected)
                return true;
        }
        return false;
    }

    pid_t registryPid_ = 0;
    KQCalendarLocalStore local_;
};

TEST_F(DatebookSyncIntegrationTest, AChangeStartsTheDaemonResetThenDeltaAndAWatchRequestTravelsBack)
{
    auto source = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "SRC"}, {"sourceType", 2}});
    auto calendar = KQCalendarStoreTesting::seedCalendar(source, {{"calendarIdentifier", "CAL"}, {"title", "Work"}});
    event(calendar, "E1", "Planning");

    // The first run has no anchor: a reset carries the source, the calendar and the item.
    KQArray sessions = endedSessions(1);
    ASSERT_GE(sessions.count(), 1u);
    KQDictionary first = sessions[0].dictionaryValue();
    EXPECT_TRUE(first.get("reset").boolValue());
    EXPECT_EQ(first.get("endCode").integerValue(), 0);
    auto sent = identifiers(sessions[0]);
    for (const char* id : {"SRC", "CAL", "E1"})
        EXPECT_TRUE(contains(sent, id)) << id;
    KQArray changes = first.get("changes").arrayValue();
    bool decoded = false;
    for (size_t i = 0; i < changes.count(); ++i)
        if (changes[i].dictionaryValue().get("identifier").stringValue() == "E1") {
            auto envelope = ZAVPBProtoBuffMessage::initWithData(changes[i].dictionaryValue().get("bytes").dataValue());
            decoded = envelope && envelope->iCSWrapper() && envelope->iCSWrapper()->syncID() == std::optional<std::string>("E1");
        }
    EXPECT_TRUE(decoded);

    // The anchor was stored: the next change travels alone, as a delta.
    event(calendar, "E2", "Review");
    sessions = endedSessions(2);
    ASSERT_GE(sessions.count(), 2u);
    EXPECT_FALSE(sessions[1].dictionaryValue().get("reset").boolValue());
    EXPECT_EQ(identifiers(sessions[1]), (std::vector<std::string>{"E2"}));

    // The watch deletes E2 directly; the phone answers nothing, and the next delta carries the deletion.
    auto request = ZAVPBDeleteEvent::init();
    auto store = KQCalendarStore::init();
    auto e2 = store->calendarItemWithIdentifier("E2");
    ASSERT_TRUE(e2 && e2->startDate());
    request->setEventTitle(std::string("Review"));
    request->setEventStart(e2->startDate()->timeIntervalSince1970());
    request->setCalendarTitle(std::string("Work"));
    request->setSpan(0);
    auto envelope = ZAVPBProtoBuffMessage::init();
    envelope->setDeleteEvent(request);
    auto sentRequest = simulator({{"op", "send"}, {"kind", "data"}, {"service", ZAVMutationServiceName},
                                  {"bytes", *JYWMessaging::_makeWireMessageTypeContent(std::string(ZAVDeleteEventType),
                                                                                      envelope->data())}});
    ASSERT_TRUE(sentRequest && sentRequest->get("ok").boolValue());
    sessions = endedSessions(3);
    ASSERT_GE(sessions.count(), 3u);
    EXPECT_TRUE(contains(identifiers(sessions[2]), "E2::CAL") || contains(identifiers(sessions[2]), "E2"));
    EXPECT_FALSE(KQCalendarStore::init()->calendarItemWithIdentifier("E2"));

    // What the watch holds after the reset and the two deltas.
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    const KQDictionary held = status->get("peers").dictionaryValue().get("calendar").dictionaryValue();
    EXPECT_EQ(held.get("calendars"), (KQArray{"Work"}));
    EXPECT_EQ(held.get("events"), (KQArray{"Planning"}));
    EXPECT_EQ(held.get("sources").integerValue(), 1);
    EXPECT_EQ(held.get("endedSessions").integerValue(), 3);
    EXPECT_EQ(held.get("unreadable").integerValue(), 0);
}

TEST_F(DatebookSyncIntegrationTest, AFailedSessionKeepsItsChangesAndTheStatusServiceTellsUntilASessionSucceeds)
{
    grantEntitlements({{ZAVStatusReporterDefaultClientEntitlement, true}});
    auto source = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "SRC"}, {"sourceType", 2}});
    auto calendar = KQCalendarStoreTesting::seedCalendar(source, {{"calendarIdentifier", "CAL"}, {"title", "Work"}});
    ASSERT_EQ(endedSessions(1).count(), 1u);  // the first reset
    EXPECT_EQ(faultsPending(), false);

    // The watch times the next session out.
    auto set = simulator({{"op", "companionSyncSet"}, {"service", ZAVSyncServiceName},
                          {"endError", int64_t(2007)}, {"endAfter", int64_t(0)}});
    ASSERT_TRUE(set && set->get("ok").boolValue());
    event(calendar, "F1", "Lost");
    KQArray sessions = endedSessions(2);
    ASSERT_EQ(sessions.count(), 2u);
    EXPECT_EQ(sessions[1].dictionaryValue().get("endCode").integerValue(), 2007);
    EXPECT_TRUE(faultsPendingBecomes(true));

    // A later session that goes through carries the failed change again and clears the faults.
    set = simulator({{"op", "companionSyncSet"}, {"service", ZAVSyncServiceName},
                     {"endError", int64_t(0)}, {"endAfter", int64_t(1000000)}});
    ASSERT_TRUE(set && set->get("ok").boolValue());
    event(calendar, "F2", "Found");
    sessions = endedSessions(3);
    ASSERT_EQ(sessions.count(), 3u);
    EXPECT_EQ(sessions[2].dictionaryValue().get("endCode").integerValue(), 0);
    auto sent = identifiers(sessions[2]);
    EXPECT_TRUE(contains(sent, "F1"));
    EXPECT_TRUE(contains(sent, "F2"));
    EXPECT_TRUE(faultsPendingBecomes(false));
}

TEST_F(DatebookSyncIntegrationTest, AnInitialSyncFromTwinSyncRunsAResetAndCompletesItsSession)
{
    auto source = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "SRC"}, {"sourceType", 2}});
    auto calendar = KQCalendarStoreTesting::seedCalendar(source, {{"calendarIdentifier", "CAL"}, {"title", "Work"}});
    ASSERT_EQ(endedSessions(1).count(), 1u);
    event(calendar, "I1", "Initial");
    ASSERT_EQ(endedSessions(2).count(), 2u);

    grantEntitlements({{XTYCoordinatorEntitlement, true}});
    auto coordinator = XTYTestCoordinator::initWithServiceName(ZAVSyncCoordinatorServiceName);
    KQSignalCounter answered;
    coordinator->setEventHandler([&](const std::string& event) {
        if (event.rfind("begin", 0) == 0)
            answered.signal();
    });
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    ASSERT_TRUE(answered.waitFor(1));
    auto events = coordinator->events();
    EXPECT_EQ(events.back(), "begin YES");
    KQArray sessions = endedSessions(3);
    ASSERT_EQ(sessions.count(), 3u);
    EXPECT_TRUE(sessions[2].dictionaryValue().get("reset").boolValue());
    EXPECT_TRUE(contains(identifiers(sessions[2]), "I1"));
}

}  // namespace
