// The calendar session's delegate: outgoing batches with the closing census,
// incoming objects through the controller, reset and the disable switch.

#include <gtest/gtest.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatusReporter.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVValidationWrapper.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVZizaziTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVProgressLiar.h"
#include "calendar-sync/ZAVSyncBundle/ZAVResultsPipe.h"
#include "platform/kits/companionsync/ZWDefines.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncSession.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// The sync controller as the session sees it: every call recorded.
class ControllerDouble : public ZAVSyncControlling {
public:
    std::shared_ptr<ZAVEventStore> store;
    // One line per call, such as "update I0 I1", "delete GONE" or "removeAll", so a single
    // comparison checks order, batch limits and contents.
    std::vector<std::string> calls;
    std::shared_ptr<ZAVEventStore> eventStore() override { return store; }
    void createOrUpdateZWObjectStoreSession(const std::vector<ZWChangeRef>& objects,
                                            const std::shared_ptr<KQCalendarStore>&, const ZWSessionRef&) override
    {
        std::string line = "update";
        for (const auto& o : objects) line += " " + o->objectIdentifier();
        calls.push_back(line);
    }
    void deleteZWObjectStore(const ZWChangeRef& object, const std::shared_ptr<KQCalendarStore>&) override
    {
        calls.push_back("delete " + object->objectIdentifier());
    }
    void removeAllItems() override { calls.push_back("removeAll"); }
};

// Puts a real session and event store on top of the recording controller, so the tests see what
// the session asks for without a real controller acting on it.
class ZAVSyncSessionTest : public ZizaziTest {
protected:
    void SetUp() override
    {
        ZizaziTest::SetUp();
        auto environment = ZAVEnvironment::init();
        environment->setRecordMap(ZAVRecordMap::initWithDatabaseManager(nullptr));
        controller = std::make_shared<ControllerDouble>();
        controller->store = ZAVEventStore::initWithEnvironment(environment);
        session = ZAVSyncSession::initWithController(controller);
    }
    // Pairs a watch with a known build and marks the install as internal, after which
    // validationEnabled() holds. Tests that skip this get no census at the end of their outgoing
    // changes.
    void enableValidation()
    {
        link = QLXTestLink::install();
        QLXDeviceProperties properties;
        properties.productBuildVersion = "17A100";
        link->pairWatch(KQUUID::random(), properties);
        runUntilIdle();
        KQDeviceTesting::setInternalInstall(true);
        ASSERT_TRUE(ZAVValidationWrapper::validationEnabled());
    }
    static ZWChangeRef deletion(const std::string& id)
    {
        return ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType(id, std::string("CAL"), 4);
    }
    // Sets just the sync id, which is the identifier the controller double later prints.
    static ZWChangeRef ics(const std::string& id)
    {
        auto w = ZAVICSWrapper::init();
        w->syncId = id;
        return w;
    }
    // Builds a pipe of deletions named D0, D1 and so on, so that lost, repeated or reordered
    // changes show up in the names.
    static std::shared_ptr<ZAVResultsPipe> pipeOf(int count)
    {
        KQArray objects;
        for (int i = 0; i < count; ++i)
            objects.add(KQValue(std::dynamic_pointer_cast<KQObject>(deletion("D" + std::to_string(i)))));
        return ZAVResultsPipe::batcherForArray(objects);
    }
    // One enqueue call; `room` is how many changes the session takes before its window is full.
    int32_t enqueue(std::vector<std::string>& taken, size_t room = 1000)
    {
        KQErrorRef error;
        // In the cases below, an answer of 1 means that the session wants to be called again and 2
        // that it has finished.
        return session->syncSessionEnqueueChangesError(nullptr, [&](const ZWChangeRef& change) {
            // Returning false refuses the change and leaves it unrecorded. The limit applies to
            // the whole of taken, which callers pass in again, and not to a single call.
            if (taken.size() >= room) return false;
            // The census is told apart by its type and recorded under a fixed word, so tests can
            // look for it by position.
            taken.push_back(kq::as<ZAVValidationWrapper>(std::dynamic_pointer_cast<KQObject>(change))
                                ? "census"
                                : change->objectIdentifier());
            return true;
        }, &error);
    }

    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<ControllerDouble> controller;
    std::shared_ptr<ZAVSyncSession> session;
};

TEST_F(ZAVSyncSessionTest, BatchesThenDoneWithTheUnchangedCensusLast)
{
    enableValidation();
    // 25 changes are more than one call hands over: the first call gives 20, and the next two
    // bring the total to 26 with the last five deletions and the census.
    session->changeSupplier = pipeOf(25);
    std::vector<std::string> taken;
    EXPECT_EQ(enqueue(taken), 1);
    EXPECT_EQ(taken.size(), 20u);
    EXPECT_EQ(enqueue(taken), 1);
    // The answer turns to 2 on the third call; both earlier ones ask to be called again.
    EXPECT_EQ(enqueue(taken), 2);
    ASSERT_EQ(taken.size(), 26u);
    EXPECT_EQ(taken.front(), "D0");
    EXPECT_EQ(taken[24], "D24");
    EXPECT_EQ(taken.back(), "census");
    EXPECT_EQ(phoneLinesContaining("Enqueing validation message."), 1u);
}

TEST_F(ZAVSyncSessionTest, AShiftedCensusOrAPipeErrorSendsNoCensus)
{
    enableValidation();
    std::vector<std::string> taken;
    // The population shifts between the first census and the end.
    session->changeSupplier = ZAVResultsPipe::batcherForArray(
        KQArray{KQValue(std::dynamic_pointer_cast<KQObject>(deletion("D0")))});
    // The answer 1 keeps the sync open after its one change, which leaves room to alter the store
    // before the closing call.
    EXPECT_EQ(enqueue(taken), 1);
    auto source = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "S"}, {"sourceType", 2}});
    auto calendar = KQCalendarStoreTesting::seedCalendar(source, {{"calendarIdentifier", "C"}});
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    // An event one hour ahead, added in mid-sync, makes the closing census differ from the first
    // one.
    KQCalendarStoreTesting::seedEvent(calendar, {{"uniqueIdentifier", "NEW"}, {"startDate", KQDate(now + 3600)},
                                                 {"endDate", KQDate(now + 7200)}});
    // The sync still finishes normally; a shifted population costs it the census alone, and taken
    // stays at D0.
    EXPECT_EQ(enqueue(taken), 2);
    EXPECT_EQ(taken, std::vector<std::string>{"D0"});
    EXPECT_EQ(phoneLinesContaining("Not enqueuing validation message as the population shifted during sync."), 1u);

    // A pipe error ends at once, without a census.
    auto failing = ZAVSyncSession::initWithController(controller);
    // The pipe holds an error and no objects, and is terminated so that the session finds it at
    // its end.
    auto pipe = ZAVResultsPipe::init();
    pipe->setError(KQError::errorWithDomain("test", 5));
    pipe->terminate();
    failing->changeSupplier = pipe;
    std::vector<std::string> none;
    KQErrorRef error;
    // The callback records an "x" for whatever it is offered, census included, so an empty list
    // proves that nothing was offered.
    EXPECT_EQ(failing->syncSessionEnqueueChangesError(nullptr, [&](const ZWChangeRef&) { none.push_back("x"); return true; },
                                                     &error),
              2);
    EXPECT_TRUE(none.empty());
}

TEST_F(ZAVSyncSessionTest, ChangesTheSessionRefusedAreOfferedAgainFirst)
{
    session->changeSupplier = pipeOf(5);
    std::vector<std::string> taken;
    // Room for three: D0 to D2 are taken, and D3 is refused.
    EXPECT_EQ(enqueue(taken, 3), 1);
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(enqueue(taken), 2);
    // The full list in order shows that the refused D3 was neither dropped nor overtaken, and that
    // D0 to D2 were not sent twice.
    EXPECT_EQ(taken, (std::vector<std::string>{"D0", "D1", "D2", "D3", "D4"}));
}

TEST_F(ZAVSyncSessionTest, IncomingObjectsGoAtOnceAndICSInBatchesOfTen)
{
    std::vector<ZWChangeRef> changes;
    auto attributes = ZAVCalendarAttributes::init();
    changes.push_back(ZAVCalendarWrapper::initWithSourceIdentifierAttributesCalendarIdentifier(
        ZAVSourceID::initWithPersistentIDIsLocalStore(std::string("S"), false), attributes, std::string("CAL")));
    // Twelve ICS objects come before the deletion and thirteen after it, so neither run is a
    // multiple of ten.
    for (int i = 0; i < 12; ++i) changes.push_back(ics("I" + std::to_string(i)));
    changes.push_back(deletion("GONE"));
    for (int i = 12; i < 25; ++i) changes.push_back(ics("I" + std::to_string(i)));
    auto census = ZAVValidationWrapper::validationWrapperForRightNow();
    changes.push_back(census);
    bool answered = false, success = false;
    // The completion is expected before this call returns, as no idle run stands between it and
    // the check of answered.
    session->syncSessionApplyChangesCompletion(nullptr, changes, [&](bool ok, KQErrorRef) { answered = true, success = ok; });
    ASSERT_TRUE(answered);
    EXPECT_TRUE(success);
    // Builds the expected line for a half-open range: batch(0, 10) names I0 to I9.
    auto batch = [](int from, int to) {
        std::string line = "update";
        for (int i = from; i < to; ++i) line += " I" + std::to_string(i);
        return line;
    };
    // I0 to I9 fill the first batch. I10 and I11 are still waiting when the deletion arrives, so
    // it goes ahead of them; they then join I12 to I19, and the last five, I20 to I24, go out at
    // the end of the changes.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"update CAL", batch(0, 10), "delete GONE", batch(10, 20),
                                                           batch(20, 25)}));
    // The census does not reach the controller: the session keeps the very object that came in.
    EXPECT_EQ(session->validationObject, census);
    EXPECT_FALSE(session->isFirst());
    EXPECT_GE(phoneLinesContaining("Database changes saved successfully"), 1u);
}

TEST_F(ZAVSyncSessionTest, TheDisableSwitchDropsChangesAndResets)
{
    // First with the switch off, to show that a reset normally reaches the controller; the record
    // is then cleared so that later calls stand out.
    EXPECT_TRUE(session->syncSessionResetDataStoreWithError(nullptr, nullptr));
    EXPECT_EQ(controller->calls, std::vector<std::string>{"removeAll"});
    controller->calls.clear();

    KQPreferences::sharedInstance()->setValueForKey(ZAVDatebookSyncPreferencesDomain, "internal_disableSync", KQValue(true));
    bool success = false;
    session->syncSessionApplyChangesCompletion(nullptr, {deletion("X")}, [&](bool ok, KQErrorRef) { success = ok; });
    // Success is reported although the change was dropped, so to the caller a disabled sync looks
    // like one that worked.
    EXPECT_TRUE(success);
    EXPECT_TRUE(session->syncSessionResetDataStoreWithError(nullptr, nullptr));
    EXPECT_TRUE(controller->calls.empty());
    EXPECT_EQ(phoneLinesContaining("Sync disabled. Dropping changes on floor."), 1u);
    EXPECT_EQ(phoneLinesContaining("Sync disabled. Ignoring reset request."), 1u);
}

TEST_F(ZAVSyncSessionTest, ALostCollisionDoesNotTellTwinSync)
{
    // Domain and code have to match together: 2023 under another domain still tells the twin, as
    // does an end without an error.
    const std::pair<KQErrorRef, const char*> cases[] = {
        {KQError::errorWithDomain(ZWErrorDomain, 2023), "doneForRealNotifyingTwinSync: 0"},
        {KQError::errorWithDomain("other", 2023), "doneForRealNotifyingTwinSync: 1"},
        {nullptr, "doneForRealNotifyingTwinSync: 1"},
    };
    for (const auto& [error, line] : cases) {
        // The last two cases expect the same line, so without this clear the third could pass on
        // what the second logged.
        log().clear();
        // A reporter without a session sends no events, which leaves its log line as the thing to
        // check.
        session->progressLiar = ZAVProgressLiar::initWithSpanSession(10, nullptr);
        session->syncSessionDidEndWithError(nullptr, error);
        runUntilIdle();
        EXPECT_TRUE(log().containsLine(line)) << line;
        // The session lets go of its reporter however it ended, with or without an error.
        EXPECT_FALSE(session->progressLiar);
    }
}

}  // namespace
