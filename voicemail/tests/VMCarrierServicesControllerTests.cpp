/*
 * Drives a VMCarrierServicesController with scripted subscriptions, notifications, launch events
 * and telephony callbacks, then checks the services it holds, the voicemail store, the
 * transcription service and the log. The fixture's start() installs the subscriptions and builds
 * the controller on top of them. Services note the calls they get as text entries in a journal,
 * which is how the tests see where a request was routed. Much of the work runs on queues, so a
 * test usually triggers something, calls runUntilIdle() and only then asserts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/core/KQException.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "voicemail/Daemon/KQUUID+Voicemail.h"
#include "voicemail/Daemon/VMCarrierServicesController.h"

namespace {

// The labels are the account UUIDs, the keys of accountUUIDToService(). A service's own identifier
// is a different UUID, which uuidForPhoneNumber() derives from the number.
const std::string kLabelA = "11111111-1111-4111-8111-111111111111";
const std::string kLabelB = "22222222-2222-4222-8222-222222222222";
// Written with the plus sign and country prefix. Some records use the same number as "6505550100",
// which is enough to route a move to this mailbox but not to retrieve data.
const std::string kNumberA = "+16505550100";
const std::string kNumberB = "+14155550199";

class CarrierServicesTest : public KQTestEnvironment {
protected:
    // Neither is the default voice subscription. Tests that need a default build their own context
    // with b's number and label and the last argument true.
    QTQIPCServiceSubscriptionContextRef a, b;
    // Null until start() has run, as is the controller, and each further start() replaces both.
    VMTranscriptionServiceRef transcription;
    VMCarrierServicesControllerRef controller;

    void SetUp() override {
        KQTestEnvironment::SetUp();
        a = context(1, kNumberA, kLabelA, false);
        b = context(2, kNumberB, kLabelB, false);
    }
    // Passing no number gives a subscription that gets no service; passing no label gives one
    // whose service belongs to no account.
    static QTQIPCServiceSubscriptionContextRef context(int slot, std::optional<std::string> number,
                                                       std::optional<std::string> label, bool defaultVoice) {
        return QTQIPCServiceSubscriptionContext::initWithSlot(slot, std::move(number), std::move(label), defaultVoice);
    }
    // The subscriptions have to be set before the controller is created, because creation sets off
    // the query that reads them. Draining the queues lets that query finish, so uuidToServices()
    // is filled when this returns. Tests may call it again for a fresh controller.
    void start(std::vector<QTQIPCServiceSubscriptionContextRef> subscriptions) {
        QTCarrierTelephonyTesting::setSubscriptions(std::move(subscriptions));
        transcription = VMTranscriptionService::init();
        controller = VMCarrierServicesController::initWithTranscriptionService(transcription);
        runUntilIdle();
    }
    // The live service of a subscription.
    VVServiceRef serviceOf(const QTQIPCServiceSubscriptionContextRef& context) {
        // The context must have a phone number that yields a UUID, since both results are
        // dereferenced here. A valid number without a live service gives null.
        auto uuid = uuidForPhoneNumber(*context->phoneNumber());
        for (auto& [key, service] : controller->uuidToServices())
            if (key == *uuid) return service;
        return nullptr;
    }
    // Compares whole entries, so "retrieveDataForRecord:7" does not match an entry for record 70.
    static bool journalHas(const VVServiceRef& service, const std::string& entry) {
        auto j = service->journal();
        return std::find(j.begin(), j.end(), entry) != j.end();
    }
    static VMStoreRecord record(uint64_t id, std::string receiver, uint32_t flags = 0) {
        VMStoreRecord r;
        r.identifier = id;
        r.receiver = std::move(receiver);
        r.flags = flags;
        r.sender = "6505550111";
        // The date grows with the identifier: record 2 is dated 1002 and so is one second newer
        // than record 1.
        r.date = KQDate::dateWithTimeIntervalSinceReferenceDate(1000.0 + static_cast<double>(id));
        return r;
    }
    // The record must be in the store, because the copy is dereferenced unchecked.
    static uint32_t flagsOf(uint64_t id) { return VMStore::shared()->copyRecordWithIdentifier(id)->flags; }
};

// A number earns a subscription its service and a label earns it an account. Of the three
// subscriptions here, a has both, noNumber gets neither, and noLabel gets a service without an
// account, hence two services and one account below.
TEST_F(CarrierServicesTest, OneServicePerSubscriptionWithMigrationAndSMSState) {
    auto noNumber = context(3, std::nullopt, std::string("33333333-3333-4333-8333-333333333333"), false);
    auto noLabel = context(4, std::string("+442071838750"), std::nullopt, false);
    // Slot 1 is a, and the first entry of its list, "us", becomes the migrator's country code. The
    // missing list for slot 4 plays a failed lookup, which must leave the code unset and still let
    // the migration run.
    QTCarrierTelephonyTesting::setHomeCountryList(1, std::vector<std::string>{"us", "ca"});
    QTCarrierTelephonyTesting::setHomeCountryList(4, std::nullopt);
    QTCarrierTelephonyTesting::setSmsReadyState(1, true);
    // No value here means that the state could not be read, which is different from a state of
    // false.
    QTCarrierTelephonyTesting::setSmsReadyState(4, std::nullopt);
    start({a, noNumber, noLabel});

    auto services = controller->uuidToServices();
    // Stops the test on a wrong count, because the lines below index both entries.
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services[0].second->subscription(), a);
    EXPECT_EQ(services[1].second->subscription(), noLabel);
    EXPECT_EQ(log().count("Error while creating UUID for context"), 1u);
    EXPECT_TRUE(transcription->isLoaded());

    std::string idA = uuidForPhoneNumber(kNumberA)->UUIDString();
    EXPECT_EQ(services[0].second->serviceIdentifier(), idA);
    EXPECT_EQ(services[0].second->transcriptionService(), transcription);
    auto migrators = VVDataMigrator::journal();
    ASSERT_EQ(migrators.size(), 2u);
    EXPECT_EQ(migrators[0].serviceIdentifier, idA);
    EXPECT_EQ(migrators[0].searchHint, kNumberA);
    EXPECT_EQ(migrators[0].isoCountryCode, "us");
    // The order matters: the folders are there before the migration runs.
    EXPECT_EQ(migrators[0].steps, (std::vector<std::string>{"createFoldersIfNecessary", "performMigrationIfNecessary"}));
    EXPECT_TRUE(fileExists(std::string(VMStoreDirectory) + "/" + idA));
    EXPECT_FALSE(migrators[1].isoCountryCode);
    EXPECT_TRUE(log().contains("Error while getting subscriber home country list"));

    EXPECT_TRUE(journalHas(services[0].second, "setSMSReady:1"));
    auto noLabelJournal = services[1].second->journal();
    // rfind with position 0 is a prefix test, so this counts entries with either value. A failed
    // read must not reach the service as "not ready".
    EXPECT_EQ(std::count_if(noLabelJournal.begin(), noLabelJournal.end(),
                            [](auto& e) { return e.rfind("setSMSReady", 0) == 0; }),
              0);
    EXPECT_TRUE(log().contains("Retrieving SMS ready state failed with error"));

    auto accounts = controller->accountUUIDToService();
    ASSERT_EQ(accounts.size(), 1u) << "a subscription without a label serves no account";
    EXPECT_EQ(accounts.begin()->first.UUIDString(), kLabelA);
    EXPECT_EQ(controller->accountUUIDToGreetingController().size(), 1u);
    EXPECT_TRUE(log().contains("Could not retrieve account UUID for subscription"));
    // Searches for the last seven digits, which catches the number in the log with or without its
    // prefix.
    for (auto& line : log().texts()) EXPECT_EQ(line.find("5550100"), std::string::npos) << line;
}

// A change notice with the same subscriptions must leave the existing service alone: two notices
// give two skip lines and still one created service. Adding b then creates one more, for a total
// of two, so a was not rebuilt.
TEST_F(CarrierServicesTest, SubscriptionChangesOnlyAddServices) {
    start({a});
    QTCarrierTelephonyTesting::postSubscriptionInfoDidChange();
    QTCarrierTelephonyTesting::postSubscriptionInfoDidChange();
    runUntilIdle();
    EXPECT_EQ(VVServiceTesting::createdServices().size(), 1u);
    EXPECT_EQ(log().count("Skipped creating service for subscription"), 2u);
    QTCarrierTelephonyTesting::setSubscriptions({a, b});
    QTCarrierTelephonyTesting::postSubscriptionInfoDidChange();
    runUntilIdle();
    EXPECT_EQ(controller->uuidToServices().size(), 2u);
    EXPECT_EQ(VVServiceTesting::createdServices().size(), 2u);
}

// Unlike a plain subscription change, these three notifications replace services that already
// exist, even though the subscriptions stay the same.
TEST_F(CarrierServicesTest, CarrierOperatorOrNumberChangeRebuildsEveryService) {
    start({a, b});
    // The first two arrive through KQKelpra and the third through the telephony centre, so both
    // registrations are covered.
    std::function<void()> posts[] = {
        [] { KQKelpra::post(kQTNewCarrierChangeNotification); },
        [] { KQKelpra::post(kQTNewOperatorChangeNotification); },
        [] { WXTelephonyCenterPostNotification(kQTSettingPhoneNumberChangedNotification); },
    };
    for (auto& post : posts) {
        // This copy keeps the old services referenced during the round, so a new service cannot
        // reuse an old address and pass for the same one.
        auto before = controller->uuidToServices();
        post();
        runUntilIdle();
        auto after = controller->uuidToServices();
        ASSERT_EQ(after.size(), 2u);
        EXPECT_NE(after[0].second, before[0].second);
        EXPECT_NE(after[1].second, before[1].second);
        EXPECT_EQ(controller->accountUUIDToService().at(*KQUUID::initWithUUIDString(kLabelA)), after[0].second)
            << "the account maps are overwritten by the new services";
    }
    // Two services from start() and two for each of the three notifications: 2 + 3 * 2 = 8.
    EXPECT_EQ(VVServiceTesting::createdServices().size(), 8u);
}

TEST_F(CarrierServicesTest, SubscriptionInfoFailureCreatesNothing) {
    // Must come before start(), as the failure is used up by the next query, the one the new
    // controller makes. The null error also checks that a failure without details is handled.
    QTCarrierTelephonyTesting::failNextSubscriptionInfo(nullptr);
    start({a});
    EXPECT_TRUE(controller->uuidToServices().empty());
    EXPECT_TRUE(log().contains("Error getting subscription info from telephonyClient: "));
}

TEST_F(CarrierServicesTest, DefaultServiceAndAggregatedState) {
    // With no services the default is null and every aggregate is false.
    start({});
    EXPECT_FALSE(controller->defaultService());
    EXPECT_FALSE(controller->isSubscribed());
    EXPECT_FALSE(controller->isOnline());
    EXPECT_FALSE(controller->isSyncInProgress());

    // Without a default flag the first service stands in, and with several the last flagged one
    // wins: {true, true} expects index 1.
    struct Case {
        bool aDefault, bDefault;
        int expected;  // 0: a, 1: b
    } cases[] = {{false, false, 0}, {true, false, 0}, {false, true, 1}, {true, true, 1}};
    for (const auto& c : cases) {
        auto ca = context(1, kNumberA, kLabelA, c.aDefault);
        auto cb = context(2, kNumberB, kLabelB, c.bDefault);
        start({ca, cb});
        auto services = controller->uuidToServices();
        EXPECT_EQ(controller->defaultService(), services[c.expected].second) << c.aDefault << c.bDefault;
    }

    // The controller is now the one from the last case, with both services present.
    auto services = controller->uuidToServices();
    // The arguments are subscribed, online and syncing, in that order. The controller's answers
    // are true as soon as one service says so: the second service alone makes it subscribed and
    // syncing, and the first one then makes it online.
    services[1].second->setScriptedState(true, false, true);
    EXPECT_TRUE(controller->isSubscribed());
    EXPECT_FALSE(controller->isOnline());
    EXPECT_TRUE(controller->isSyncInProgress());
    services[0].second->setScriptedState(false, true, false);
    EXPECT_TRUE(controller->isOnline());

    bool ranInline = false;
    controller->queue()->async([&] {
        // From inside the queue the synchronous runner must not wait on itself.
        controller->performSynchronousBlock([&] { ranInline = controller->defaultService() != nullptr; });
    });
    // Has to run before the test ends, because the queued block refers to ranInline on this stack
    // frame.
    runUntilIdle();
    EXPECT_TRUE(ranInline);
}

// A new service takes its first subscribed state from the account parameters file on disk, looked
// up in two folders. Each case seeds those folders, starts a controller and expects the service
// and the controller to agree.
TEST_F(CarrierServicesTest, AServiceStartsSubscribedOnlyWhenItsAccountIsProvisioned) {
    namespace fs = std::filesystem;
    // The account folder is named by the subscription's label and the mailbox folder by the UUID
    // of its phone number. The account folder is consulted first.
    const std::string account = VMGetUserAccountDirectoryPath(*KQUUID::initWithUUIDString(kLabelA));
    const std::string mailbox = VMGetUserAccountDirectoryPath(*uuidForPhoneNumber(kNumberA));
    auto parameters = [](const std::string& folder, KQValue state) {
        fs::create_directories(folder);
        KQPlist::write(KQDictionary{{KQValue("AccountState"), state}}, folder + "/" + kVVAccountParametersFileName,
                       KQPlistFormat::XML);
    };
    // "NewAccount" counts as not provisioned and "Ready" as provisioned. A file in the account
    // folder settles the matter even when its answer is no: with "NewAccount" there and "Ready" in
    // the mailbox folder the result is false.
    struct Case {
        const char* name;
        std::function<void()> seed;
        bool subscribed;
    } cases[] = {
        {"no parameters", [] {}, false},
        {"new account", [&] { parameters(account, KQValue("NewAccount")); }, false},
        {"provisioned account", [&] { parameters(account, KQValue("Ready")); }, true},
        {"provisioned mailbox folder", [&] { parameters(mailbox, KQValue("Ready")); }, true},
        {"the account folder comes first",
         [&] {
             parameters(account, KQValue("NewAccount"));
             parameters(mailbox, KQValue("Ready"));
         },
         false},
        {"a state that is no string", [&] { parameters(account, KQValue(int64_t(1))); }, false},
        {"a link in the file's place",
         [&] {
             // The link points to a file that says "Ready", yet the expected result is false. So
             // the link is not followed, and it does not make the lookup fall back to the mailbox
             // folder either.
             parameters(mailbox, KQValue("Ready"));
             fs::create_directories(account);
             fs::create_symlink(mailbox + "/" + kVVAccountParametersFileName,
                                account + "/" + kVVAccountParametersFileName);
         },
         false},
    };
    for (const auto& c : cases) {
        // Clears both folders, or a file left by the previous case would decide this one.
        fs::remove_all(account);
        fs::remove_all(mailbox);
        // The files must exist before start(), since the state is read for the newly created
        // service.
        c.seed();
        start({a});
        ASSERT_TRUE(serviceOf(a)) << c.name;
        EXPECT_EQ(serviceOf(a)->isSubscribed(), c.subscribed) << c.name;
        EXPECT_EQ(controller->isSubscribed(), c.subscribed) << c.name;
    }
}

// Sends one mixed batch through the controller. Record 1 is detached and is changed in the store
// directly; 2 and 3 go to a, whose number they carry; 4 and 5 match no subscription and go to the
// default service; 99 does not exist and is dropped.
TEST_F(CarrierServicesTest, MovesGoToTheReceivingMailboxOrTheDefaultOne) {
    auto cb = context(2, kNumberB, kLabelB, true);
    start({a, cb});
    auto store = VMStore::shared();
    store->insertRecord(record(1, kNumberA, kVMFlagDetached | kVMFlagRead));
    store->insertRecord(record(2, kNumberA));
    store->insertRecord(record(3, "6505550100"));  // without the country prefix
    store->insertRecord(record(4, "+15550000000"));
    store->insertRecord(record(5, "unknown"));
    // Counts the store's change notifications, to show that a whole batch is saved once and not
    // once per record.
    int saves = 0;
    int token = KQKelpra::registerDispatch(VMStoreChangedExternallyNotification, KQQueue::main(), [&](int) { ++saves; });

    controller->moveRecordsWithIdentifiersToTrash({1, 2, 3, 99, 4, 5});
    runUntilIdle();
    EXPECT_EQ(saves, 1);
    auto sa = serviceOf(a), sb = serviceOf(cb);
    EXPECT_TRUE(journalHas(sa, "moveRecordsWithIdentifiersToTrash:2,3"));
    EXPECT_TRUE(journalHas(sb, "moveRecordsWithIdentifiersToTrash:4,5"));
    EXPECT_EQ(flagsOf(1), kVMFlagDetached | kVMFlagRead | kVMFlagTrashed);
    // A record passed to a service is only marked as handed over. Its trash flag is not set here,
    // unlike that of detached record 1.
    for (uint64_t id : {2, 3, 4, 5}) EXPECT_EQ(flagsOf(id), kVMFlagHandedToService) << id;
    // One line each for records 4 and 5, the two that fell back to the default service.
    EXPECT_EQ(log().count("Could not find receiver on record"), 2u);
    EXPECT_TRUE(log().contains("Passed in record with identifier: 1 is detached, setting flags: 8"));

    // A detached record alone only toggles its trash bit and calls no service.
    size_t journalA = sa->journal().size(), journalB = sb->journal().size();
    controller->moveRecordsWithIdentifiersToInbox({1});
    runUntilIdle();
    EXPECT_EQ(flagsOf(1), kVMFlagDetached | kVMFlagRead);
    // -9 is ~8 in two's complement, the mask that clears the trash bit and keeps the others, so
    // detached and read survive.
    EXPECT_TRUE(log().contains("Passed in record with identifier: 1 is detached, setting flags: -9"));
    EXPECT_EQ(sa->journal().size(), journalA);
    EXPECT_EQ(sb->journal().size(), journalB);
    EXPECT_EQ(saves, 2);
    // The handler refers to the local counter, so it must be cancelled before the test returns.
    KQKelpra::cancel(token);
}

// The records are passed in directly and never stored, so only the routing is tested. Retrieval
// goes to the service with the same number, while both transcription reports go to the
// transcription service.
TEST_F(CarrierServicesTest, RecordWorkReachesTheExactDestinationOrTheTranscriptionService) {
    start({a});
    controller->retrieveDataForRecord(record(7, kNumberA));
    controller->retrieveDataForRecord(record(8, "6505550100"));
    controller->reportTranscriptionProblemForRecord(record(9, kNumberA));
    controller->reportTranscriptionRatedAccurateForRecord(true, record(10, kNumberA));
    runUntilIdle();
    EXPECT_TRUE(journalHas(serviceOf(a), "retrieveDataForRecord:7"));
    EXPECT_FALSE(journalHas(serviceOf(a), "retrieveDataForRecord:8")) << "retrieval needs the exact destination";
    // "rated 1 10" is the accurate flag, true as 1, followed by the record's identifier.
    EXPECT_EQ(transcription->journal(), (std::vector<std::string>{"problem 9", "rated 1 10"}));
    controller->synchronize();
    runUntilIdle();
    // A direct call is journalled with 1, whereas the call-ended notification in the tests below
    // gives "synchronize:0".
    EXPECT_TRUE(journalHas(serviceOf(a), "synchronize:1"));
}

// Uses one account with a service and one without, to pin down which requests get an answer. A
// missing service gives the largest 64-bit value for both lengths and leaves the completions
// uncalled.
TEST_F(CarrierServicesTest, AccountRoutingWithAndWithoutAService) {
    start({a});
    KQUUID known = *KQUUID::initWithUUIDString(kLabelA);
    // A random UUID belongs to no subscription.
    KQUUID unknown = KQUUID::random();
    serviceOf(a)->setScriptedPasswordLengths(6, 9);
    EXPECT_EQ(controller->minimumPasscodeLengthForAccountUUID(known), 6);
    EXPECT_EQ(controller->maximumPasscodeLengthForAccountUUID(known), 9);
    EXPECT_EQ(controller->minimumPasscodeLengthForAccountUUID(unknown), 9223372036854775807);
    EXPECT_EQ(controller->maximumPasscodeLengthForAccountUUID(unknown), 9223372036854775807);
    auto infoLines = log().linesAtLevel(KQLogLevel::Info);
    EXPECT_TRUE(std::any_of(infoLines.begin(), infoLines.end(), [](auto& l) {
        return l.fullText.find("Could not retrieve service provider for account UUID") != std::string::npos;
    }));

    int answered = 0;
    controller->setPasscodeForAccountUUIDCompletion("424242", unknown, [&](bool, KQErrorRef) { ++answered; });
    EXPECT_EQ(answered, 0);
    // Adding ok raises the counter only on success, so 1 means both called and successful. There
    // is no drain before the check, so the completion has to run before the call returns.
    controller->setPasscodeForAccountUUIDCompletion("424242", known, [&](bool ok, KQErrorRef) { answered += ok; });
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(journalHas(serviceOf(a), "setPasscode:completion:"));
    EXPECT_TRUE(log().contains("Setting passcode for service"));
    // Neither the refused nor the accepted request may leave the passcode in the log.
    for (auto& line : log().texts()) EXPECT_EQ(line.find("424242"), std::string::npos) << line;

    // Three completions share this counter, two for the unknown account and one for the known. The
    // final value of 1 therefore shows that the first two were never called.
    int greetings = 0;
    controller->setGreetingForAccountUUIDCompletion(VMVoicemailGreeting::initWithTypeURLDuration(0, std::nullopt, 0),
                                                    unknown, [&](bool, KQErrorRef) { ++greetings; });
    controller->greetingForAccountUUIDCompletion(unknown, [&](VMVoicemailGreetingRef, KQErrorRef) { ++greetings; });
    EXPECT_TRUE(log().contains("Could not retrieve greeting controller for account UUID"));
    controller->setGreetingForAccountUUIDCompletion(VMVoicemailGreeting::initWithTypeURLDuration(0, std::nullopt, 0),
                                                    known, [&](bool, KQErrorRef) { ++greetings; });
    EXPECT_TRUE(journalHas(serviceOf(a), "setGreetingType:0 data:0 duration:0 forAccountUUID:" + kLabelA));
    serviceOf(a)->postTaskEnded(6, false);
    // Moves the test's time on by an hour, so that an answer given late would be counted too.
    advance(3600);
    EXPECT_EQ(greetings, 1) << "only the account with a controller is answered";
}

// Each row names a notification and the one journal entry it should add to the default service.
// The other service's journal must not grow in any row.
TEST_F(CarrierServicesTest, NotificationTableActsOnTheDefaultService) {
    auto cb = context(2, kNumberB, kLabelB, true);
    start({a, cb});
    auto sb = serviceOf(cb);
    struct Row {
        std::string name;
        KQDictionary userInfo;
        std::string expectedEntry;  // empty: the journal stays as it was
    } rows[] = {
        {kQTSettingRequestSuccessNotification, {}, ""},
        {kQTSettingRequestSuccessNotification, {{kQTSettingType, kQTSettingTypeServiceCenterAddress}}, "_handleSMSCAvailable"},
        {kQTSettingRequestSuccessNotification, {{kQTSettingType, 7}}, ""},
        {kQTSettingRequestSuccessNotification, {{kQTSettingType, "kQTSettingTypeOther"}}, ""},
        {kQTVoiceCarrierBundleChangedNotification, {}, "_carrierBundleChanged"},
        {kVMVoicemailCallEndedNotification, {}, "synchronize:0"},
        {kVMInternationalRoamingChangedNotification, {}, "_dataRoamingStatusChanged"},
        {VVMessageWaitingFallbackNotification, {}, ""},
        {VMStoreChangedExternallyNotification, {}, ""},
        {"com.example.unknown", {}, ""},
    };
    for (const auto& row : rows) {
        // Taken anew for each row, because the journal keeps growing through the loop.
        auto before = sb->journal();
        size_t beforeA = serviceOf(a)->journal().size();
        controller->executeHandlerForNotificationWithNameUserInfo(row.name, row.userInfo);
        runUntilIdle();
        auto after = sb->journal();
        if (row.expectedEntry.empty()) {
            EXPECT_EQ(after, before) << row.name;
        } else {
            // Requires exactly one new entry, so a handler that also made a second call would fail
            // here.
            ASSERT_EQ(after.size(), before.size() + 1) << row.name;
            EXPECT_EQ(after.back(), row.expectedEntry) << row.name;
        }
        EXPECT_EQ(serviceOf(a)->journal().size(), beforeA) << row.name << " touches only the default service";
    }
    // With this switch on, the roaming notification no longer reaches the service, though the same
    // notification added "_dataRoamingStatusChanged" in the table above.
    VVCarrierParameters::setIgnoresRoamingSwitch(true);
    auto before = sb->journal();
    controller->executeHandlerForNotificationWithNameUserInfo(kVMInternationalRoamingChangedNotification, {});
    controller->executeHandlerForNotificationWithNameUserInfo(kVMVoicemailSubscribedNotification, {});
    controller->executeHandlerForNotificationWithNameUserInfo(kVMRetranscribeAllVoicemailsNotification, {});
    runUntilIdle();
    // The subscribed and retranscribe notifications do not show in the journal either; their
    // effects are read from the counters below.
    EXPECT_EQ(sb->journal(), before);
    EXPECT_EQ(VVServiceTesting::subscriptionStateChanges(), 1);
    EXPECT_EQ(VMVoicemailTranscriptionTask::retranscriptionStateResets(), 1);
    EXPECT_EQ(transcription->transcriptionTask()->retranscriptionRequests(), 1);
    EXPECT_TRUE(log().contains("Got notification to force us to retranscribe all voicemails"));
}

// The same handler is reached by three routes: the two launch event streams and the telephony
// centre. The matching stream carries its name under "Notification", the telephony stream under
// "Name" with an optional "UserInfo".
TEST_F(CarrierServicesTest, EventStreamsAndCentresReachTheHandler) {
    start({a});
    auto sa = serviceOf(a);
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, {{"Notification", kVMVoicemailCallEndedNotification}});
    KQLaunchTesting::deliverEvent(kVMTelephonyCenterEventStream,
                                  {{"Name", kQTSettingRequestSuccessNotification},
                                   {"UserInfo", KQDictionary{{kQTSettingType, kQTSettingTypeServiceCenterAddress}}}});
    // A user info that is no dictionary counts as none.
    KQLaunchTesting::deliverEvent(kVMTelephonyCenterEventStream,
                                  {{"Name", kQTSettingRequestSuccessNotification}, {"UserInfo", "text"}});
    // A name that is not a string must be ignored without disturbing the event that follows.
    KQLaunchTesting::deliverEvent(kVMTelephonyCenterEventStream, {{"Name", 5}});
    WXTelephonyCenterPostNotification(kQTVoiceCarrierBundleChangedNotification);
    runUntilIdle();
    auto journal = sa->journal();
    EXPECT_EQ(journal.back(), "_carrierBundleChanged");
    EXPECT_TRUE(journalHas(sa, "synchronize:0"));
    // Of the two success events only the first has a dictionary with the type. The second has the
    // string "text", so it counts as having no type and adds nothing.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "_handleSMSCAvailable"), 1);
    EXPECT_TRUE(log().contains("VMCarrierServicesController event stream handler is handling notification "));
    EXPECT_TRUE(log().contains("Notification callback is handling notification with observer VMCarrierServicesController"));
}

// Walks through three stages: a reload with two services, a database reset, and a reload with none
// left. Each stage first inserts a record, so the empty store afterwards proves a fresh wipe.
TEST_F(CarrierServicesTest, ReloadDropsOnlyTheDefaultServiceAndResetDropsAll) {
    auto cb = context(2, kNumberB, kLabelB, true);
    start({a, cb});
    VMStore::shared()->insertRecord(record(1, kNumberA));
    // Fetched before the reload, because serviceOf() no longer finds this service afterwards. The
    // reference also keeps it alive for the verifier check.
    auto sb = serviceOf(cb);
    controller->executeHandlerForNotificationWithNameUserInfo(kVVReloadServiceNotification, {});
    runUntilIdle();
    // Record 1 was addressed to a, so a reload of the default service wipes the records of the
    // other mailbox too.
    EXPECT_TRUE(VMStoreCopyOfAllRecordsWithFlags(0, 0, 0).empty());
    EXPECT_EQ(sb->verifier()->checkpointChanges(), 1);
    auto services = controller->uuidToServices();
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0].second->subscription(), a);
    EXPECT_EQ(VVServiceTesting::createdServices().size(), 2u) << "not re-created until the next query";

    VMStore::shared()->insertRecord(record(2, kNumberA));
    // Posted for a, but it removes every service the controller holds, not just the one for that
    // subscription.
    QTCarrierTelephonyTesting::postVoicemailDatabaseReset(a);
    runUntilIdle();
    EXPECT_TRUE(controller->uuidToServices().empty());
    EXPECT_TRUE(VMStoreCopyOfAllRecordsWithFlags(0, 0, 0).empty());
    EXPECT_EQ(VVServiceTesting::createdServices().size(), 2u) << "a reset queries nothing";
    EXPECT_TRUE(log().contains("Received voicemail database reset, removing all services."));

    VMStore::shared()->insertRecord(record(3, kNumberA));
    controller->executeHandlerForNotificationWithNameUserInfo(kVVReloadServiceNotification, {});
    runUntilIdle();
    EXPECT_TRUE(VMStoreCopyOfAllRecordsWithFlags(0, 0, 0).empty()) << "with no services only the records go";
}

// Each callback carries a subscription, and only that subscription's service should react. The two
// services get different callbacks, so a mix-up would show in the wrong journal.
TEST_F(CarrierServicesTest, TelephonyCallbacksReachTheSubscriptionsService) {
    start({a, b});
    auto sa = serviceOf(a), sb = serviceOf(b);
    QTCarrierTelephonyTesting::postVoicemailInfo(b, {{"login", "carrier-login-xyz"}, {"password", "hunter2"}});
    QTCarrierTelephonyTesting::postConnectionAvailability(a, KQArray{KQValue(1)});
    QTCarrierTelephonyTesting::postSmsReadyStateChanged(b, false);
    QTCarrierTelephonyTesting::postCarrierBundleChange(a);
    // No service exists for this number, so the update has to be dropped quietly.
    QTCarrierTelephonyTesting::postVoicemailInfo(context(9, std::string("+19995550000"), std::nullopt, false), {});
    runUntilIdle();
    // Being the last entry also shows that the two callbacks posted later did not reach b.
    EXPECT_EQ(sb->journal().back(), "setSMSReady:0");
    // The journal lists only the keys of the update. The loop at the end checks that the values
    // stay out of the log.
    EXPECT_TRUE(journalHas(sb, "handleVoicemailInfoUpdate:login,password"));
    EXPECT_TRUE(journalHas(sa, "_dataAvailabilityChanged"));
    EXPECT_TRUE(log().contains("SMS is not ready for subscription"));
    EXPECT_TRUE(log().contains("carrierBundleChange for context: "));
    for (auto& line : log().texts()) {
        EXPECT_EQ(line.find("carrier-login-xyz"), std::string::npos) << line;
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    }
}

// Each case leaves out exactly one part and shares the valid others, so the exception can only
// come from the null one. Its reason must name the missing parameter.
TEST_F(CarrierServicesTest, DesignatedInitialiserRefusesMissingParts) {
    auto queue = KQQueue::serial("q");
    auto client = QTCarrierTelephonyClient::initWithQueue(queue);
    auto requests = VMCarrierStateRequestController::init();
    auto service = VMTranscriptionService::init();
    struct Case {
        VMCarrierStateRequestControllerRef requests;
        VMTranscriptionServiceRef transcription;
        QTCarrierTelephonyClientRef client;
        KQQueueRef queue;
        const char* message;
    } cases[] = {
        {nullptr, service, client, queue, "Invalid parameter not satisfying: stateRequestController != nil"},
        {requests, nullptr, client, queue, "Invalid parameter not satisfying: transcriptionService != nil"},
        {requests, service, nullptr, queue, "Invalid parameter not satisfying: telephonyClient != nil"},
        {requests, service, client, nullptr, "Invalid parameter not satisfying: queue != nil"},
    };
    for (const auto& c : cases) {
        try {
            VMCarrierServicesController::initWithStateRequestControllerTranscriptionServiceTelephonyClientQueue(
                c.requests, c.transcription, c.client, c.queue);
            // Reached only when nothing was thrown. An exception of a type other than KQException
            // is not caught here and fails the test through the framework.
            ADD_FAILURE() << c.message;
        } catch (const KQException& e) {
            EXPECT_EQ(e.reason(), c.message);
        }
    }
}

}  // namespace
