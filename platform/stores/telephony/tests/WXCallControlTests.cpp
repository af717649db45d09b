// Call control of the call centre on the virtual clock, the seeded calls of
// a daemon run and the contacts look-up of a handle.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/WXCallCenterNotifications.h"
#include "platform/stores/telephony/WXContactsDataProvider.h"
#include "platform/stores/telephony/WXProxyCall.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using WXCallControlTest = KQTestEnvironment;

// Takes one call from ringing to its end and checks three records of it: the status, the journal
// of commands and the notifications posted.
TEST_F(WXCallControlTest, AnswerHoldMuteAndEndOnTheVirtualClock) {
    auto center = WXCallCenter::sharedInstance();
    std::vector<std::string> posted;
    for (const char* name : {WXCallCenterCallStatusChangedNotification, WXCallCenterCallConnectedNotification,
                             WXCallIsUplinkMutedChangedNotification})
        KQNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, nullptr, [&](const KQNotification& n) { posted.push_back(n.name); });
    auto call = WXTelephonyTesting::ringCall("6505550100");
    auto paired = WXTelephonyTesting::ringCall("6505550101", true);
    // The true passed to ringCall() puts the second call on the paired device. Each list holds its
    // own call only, so neither is a list of all calls.
    EXPECT_EQ(center->currentAudioAndVideoCalls(), std::vector<WXCallRef>{call});
    EXPECT_EQ(center->callsOnDefaultPairedDevice(), std::vector<WXCallRef>{paired});

    center->answerCall(call);
    // Answering takes time on the virtual clock: the call still rings at 0.4 seconds and is active
    // by 0.6. Holding, in contrast, shows in the status at once.
    advance(0.4);
    EXPECT_EQ(call->status(), WXCallStatus::Ringing);
    advance(0.2);
    EXPECT_EQ(call->status(), WXCallStatus::Active);
    EXPECT_TRUE(call->isConnected());
    center->holdCall(call);
    EXPECT_EQ(call->status(), WXCallStatus::Held);
    center->unholdCall(call);
    call->setUplinkMuted(true);
    call->setUplinkMuted(true);  // no change: nothing posted
    EXPECT_TRUE(call->isUplinkMuted());
    center->disconnectCall(call, 6);
    center->disconnectCall(call, 2);  // already ended
    // Lets queued work finish before the final state and the collected posts are read.
    runUntilIdle();
    EXPECT_EQ(call->status(), WXCallStatus::Disconnected);
    // The first reason stands: the second disconnect, with 2, changes nothing.
    EXPECT_EQ(call->disconnectedReason(), 6);
    EXPECT_TRUE(center->currentAudioAndVideoCalls().empty());
    const std::string id = call->uniqueProxyIdentifier();
    // Seven commands were given but five are journalled, since the repeated mute and the second
    // disconnect had no effect. The order is that of the calls above.
    EXPECT_EQ(WXTelephonyTesting::callJournal(),
              (std::vector<std::string>{"answer " + id, "hold " + id, "unhold " + id, "mute " + id + " 1",
                                        "disconnect " + id + " 6"}));
    EXPECT_EQ(std::count(posted.begin(), posted.end(), WXCallCenterCallConnectedNotification), 1);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), WXCallIsUplinkMutedChangedNotification), 1);
}

TEST_F(WXCallControlTest, DialGivesTheNewCallOrNothing) {
    auto center = WXCallCenter::sharedInstance();
    auto request = WXDialRequest::initWithProvider(center->providerManager()->telephonyProvider());
    EXPECT_FALSE(center->dialWithRequest(request)) << "no handle";
    // The same request is used again, so the handle is the only thing that turns the refusal into
    // a call.
    request->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "6505550100"));
    auto call = center->dialWithRequest(request);
    ASSERT_TRUE(call);
    EXPECT_TRUE(call->isOutgoing());
    EXPECT_EQ(call->status(), WXCallStatus::Sending);
    EXPECT_EQ(call->callCenter(), center);
    auto redial = call->dialRequestForRedial();
    ASSERT_TRUE(redial);
    EXPECT_EQ(redial->handle()->value(), "6505550100");
    // The refusal is used up by one dial: the next attempt fails and the one after it, with the
    // same request, succeeds.
    WXTelephonyTesting::refuseNextDial();
    EXPECT_FALSE(center->dialWithRequest(request));
    EXPECT_TRUE(center->dialWithRequest(request));
    // A proxy call has not started: status 0, not outgoing.
    auto proxy = WXProxyCall::init();
    EXPECT_EQ(static_cast<int>(proxy->status()), 0);
    EXPECT_FALSE(proxy->isOutgoing());
    // A centre of its own completes registration on its queue.
    auto own = WXCallCenter::initWithQueue(KQQueue::main());
    bool registered = false;
    // The flag stores whether the main queue is current, so it ends up true only if the handler
    // ran and ran on the queue given to initWithQueue.
    own->registerWithCompletionHandler([&] { registered = KQQueue::main()->isCurrent(); });
    runUntilIdle();
    EXPECT_TRUE(registered);
}

TEST_F(WXCallControlTest, TheFixtureSeedsCallsInProgress) {
    std::filesystem::create_directories(pathUnderRoot("var/owner/Library/CallHistory"));
    // Three entries for three outcomes: a ringing call on this phone (status 4), an outgoing call
    // on the paired device, and one without a destination. The last is dropped with a log line and
    // doesn't keep the other two from loading.
    KQArray calls{KQDictionary{{"destination", "6505550100"}, {"status", int64_t(4)}},
                  KQDictionary{{"destination", "6505550101"}, {"status", int64_t(1)}, {"outgoing", true},
                               {"pairedDevice", true}},
                  KQDictionary{{"status", int64_t(1)}}};
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"currentCalls", calls}},
                               pathUnderRoot("var/owner/Library/CallHistory/seed.plist")));
    auto center = WXCallCenter::sharedInstance();
    auto phone = center->currentAudioAndVideoCalls();
    ASSERT_EQ(phone.size(), 1u);
    EXPECT_EQ(phone[0]->status(), WXCallStatus::Ringing);
    // The first entry has no "outgoing" key, which reads as an incoming call.
    EXPECT_FALSE(phone[0]->isOutgoing());
    ASSERT_EQ(center->callsOnDefaultPairedDevice().size(), 1u);
    EXPECT_TRUE(log().contains("Ignoring a seeded call without a destination"));
}

TEST_F(WXCallControlTest, TheContactsProviderFindsTheContactOfAHandle) {
    auto contact = PCMutableContact::init();
    contact->setGivenName("Ada");
    // Stored with a country code and spaces but looked up below as 6505550100, so the match can't
    // be a plain comparison of text.
    contact->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("work", {"+1 650 555 0100"})});
    contact->setEmailAddresses({PCLabeledValue<std::string>::labeledValueWithLabelValue("home", "ada@example.com")});
    auto save = PCSaveRequest::init();
    save->addContact(contact);
    ASSERT_TRUE(PCContactStore::init()->executeSaveRequestError(save, nullptr));
    auto provider = WXContactsDataProvider::init();
    auto fetch = [&](WXHandleType type, const char* value) {
        return provider->executeFetchRequest(
            WXContactsDataProviderFetchRequest::initWithHandle(WXHandle::initWithTypeValue(type, value)));
    };
    // The result carries the label of the entry that matched as well as the name: "work" for the
    // number, "home" for the mail address.
    auto byNumber = fetch(WXHandleType::PhoneNumber, "6505550100");
    ASSERT_TRUE(byNumber);
    EXPECT_EQ(byNumber->localizedName, std::optional<std::string>("Ada"));
    EXPECT_EQ(byNumber->contactLabel, std::optional<std::string>("work"));
    // Upper case in the look-up against lower case in the store: the case of a mail address must
    // not matter.
    auto byMail = fetch(WXHandleType::EmailAddress, "ADA@example.com");
    ASSERT_TRUE(byMail);
    EXPECT_EQ(byMail->contactLabel, std::optional<std::string>("home"));
    EXPECT_FALSE(fetch(WXHandleType::PhoneNumber, "6505550199"));
    // A request without a handle gives no contact, the same answer as for an unknown number.
    EXPECT_FALSE(provider->executeFetchRequest(WXContactsDataProviderFetchRequest::initWithHandle(nullptr)));
}

}  // namespace
