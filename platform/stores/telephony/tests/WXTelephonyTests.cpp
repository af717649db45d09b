/*
 * Drives the telephony classes end to end inside KQTestEnvironment: handles are parsed and
 * compared, dial requests go to URLs and back, and an opened dial URL is followed to the placed
 * call and its history row. WXTelephonyTesting stages calls, identities, metadata and launch
 * failures, and its journals and stored calls show the effects. Much of the work arrives later, by
 * callback or notification, so tests call runUntilIdle before reading such results, and advance
 * where a delay has to pass.
 */
#include <gtest/gtest.h>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXCallHistoryController.h"
#include "platform/stores/telephony/WXMetadataCache.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"

namespace {

class TelephonyTest : public KQTestEnvironment {};

// The table fixes where the types part. Punctuation and the invisible direction marks do not stop
// a string from being a phone number, and digits outside ASCII count, but "()-" has no digit at
// all and "555-CALL" has letters, so both are Generic. An e-mail address needs text on both sides
// of the @.
TEST_F(TelephonyTest, HandleTypeInference) {
    struct Case {
        const char* id;
        WXHandleType type;
    } cases[] = {
        {"+1 (650) 555-0100", WXHandleType::PhoneNumber},
        {"\u202A650.555.0100\u202C", WXHandleType::PhoneNumber},
        {"\u0666\u0665\u0660", WXHandleType::PhoneNumber},  // Arabic-Indic digits
        {"*#06#", WXHandleType::PhoneNumber},
        {"someone@example.com", WXHandleType::EmailAddress},
        {"@example.com", WXHandleType::Generic},
        {"someone@", WXHandleType::Generic},
        {"555-CALL", WXHandleType::Generic},
        {"()-", WXHandleType::Generic},
        {"friendly.name", WXHandleType::Generic},
    };
    for (const auto& c : cases) {
        auto handle = WXHandle::handleWithDestinationID(c.id);
        // Stops the test before the next line would dereference a null handle; the streamed id
        // tells which row failed.
        ASSERT_TRUE(handle) << c.id;
        EXPECT_EQ(handle->type(), c.type) << c.id;
    }
    // Empty input gives no handle at all, not a Generic one, so callers have to test the result.
    EXPECT_FALSE(WXHandle::handleWithDestinationID(""));
}

// Comparison ignores formatting while the stored value keeps it: "(650) 555-0100" and "6505550100"
// are equal as phone numbers, and so must also hash alike to work as keys.
TEST_F(TelephonyTest, HandleEqualityHashAndDictionaryForm) {
    auto a = WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "(650) 555-0100");
    auto b = WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "6505550100");
    auto mail = WXHandle::initWithTypeValue(WXHandleType::EmailAddress, "A@Example.com");
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    // E-mail addresses compare without regard to case.
    EXPECT_TRUE(mail->isEqual(*WXHandle::initWithTypeValue(WXHandleType::EmailAddress, "a@example.com")));
    // The type takes part in equality, so the same digits as a Generic handle do not match.
    EXPECT_FALSE(a->isEqual(*WXHandle::initWithTypeValue(WXHandleType::Generic, "6505550100")));
    auto back = WXHandle::handleWithDictionaryRepresentation(a->dictionaryRepresentation());
    ASSERT_TRUE(back);
    // The dictionary form carries the text as it was given, brackets and spaces included, not the
    // form used for comparing.
    EXPECT_EQ(back->value(), "(650) 555-0100");
    // The type is the string "2" here, not a number, and the dictionary is refused.
    EXPECT_FALSE(WXHandle::handleWithDictionaryRepresentation(KQDictionary{{"type", "2"}, {"value", "1"}}));
    EXPECT_FALSE(WXHandle::initWithTypeValue(WXHandleType::Unknown, "1"));
}

// Validity and URL go together: while isValid is false, URL gives nothing, so a caller never gets
// a URL for a request that could not be dialled. Once valid, the URL has to carry enough to build
// an equal request again.
TEST_F(TelephonyTest, DialRequestURLAgreesWithValidityAndRebuildsTheRequest) {
    auto manager = WXCallProviderManager::init();
    auto telephony = manager->telephonyProvider();
    ASSERT_TRUE(telephony);
    auto request = WXDialRequest::initWithProvider(telephony);
    EXPECT_FALSE(request->isValid());
    EXPECT_FALSE(request->URL());
    request->setHandle(WXHandle::initWithTypeValue(WXHandleType::EmailAddress, "a@example.com"));
    EXPECT_FALSE(request->isValid()) << "telephony takes phone numbers only";
    EXPECT_FALSE(request->URL());

    // The space and ampersand here, and the equals sign and ampersand in the contact identifier
    // below, would break the query apart if URL did not escape them; the rebuilt request would
    // then differ from this one.
    request->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "650 555&0100"));
    request->setVideo(true);
    request->setTtyType(WXDialRequestTTYType::Relay);
    request->setDialAssisted(true);
    request->setPerformLocalDialAssist(false);
    request->setOriginatingUIType(1);
    request->setLocalSenderIdentityAccountUUID(KQUUID::random());
    request->setContactIdentifier("contact=1&x");
    ASSERT_TRUE(request->isValid());
    auto url = request->URL();
    ASSERT_TRUE(url);
    auto rebuilt = WXDialRequest::initWithURL(*url);
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(rebuilt->isEqual(*request)) << url->absoluteString();

    // The dial type changes the rule: the same provider that refused a request without a handle
    // above accepts one when the type is Voicemail.
    auto voicemail = WXDialRequest::initWithProvider(telephony);
    voicemail->setDialType(WXDialType::Voicemail);
    EXPECT_TRUE(voicemail->isValid()) << "a voicemail call needs no handle";
    EXPECT_TRUE(voicemail->URL());
}

// Each text has one fault of its own: no parameters, an unknown provider, a handle type that is
// not a number, a tty value that is refused, a host other than "call", and no handle. All of them
// parse as URLs, so the refusal comes from WXDialRequest and not from KQURL.
TEST_F(TelephonyTest, MalformedDialURLsGiveNoRequestAndALogLine) {
    for (const char* text : {"kqdial://call", "kqdial://call?provider=nobody&handleType=2&handle=1",
                             "kqdial://call?provider=com.orvane.callprovider.telephony&handleType=x&handle=1",
                             "kqdial://call?provider=com.orvane.callprovider.telephony&handleType=2&handle=1&tty=9",
                             "kqdial://other?provider=com.orvane.callprovider.telephony&handleType=2&handle=1",
                             "kqdial://call?provider=com.orvane.callprovider.telephony"}) {
        // Cleared in each round, or the line logged for an earlier URL would satisfy the check for
        // this one.
        log().clear();
        auto url = KQURL::URLWithString(text);
        ASSERT_TRUE(url) << text;
        EXPECT_FALSE(WXDialRequest::initWithURL(*url)) << text;
        EXPECT_TRUE(log().contains("Not a dial request URL")) << text;
    }
}

// Follows one call through the whole chain: the application opens the URL, the launch is
// journalled, the call is placed, the history gains a row and posts its change, and the call
// center counts the call.
TEST_F(TelephonyTest, OpeningADialURLPlacesTheCallAndWritesAnOutgoingRow) {
    auto history = WXCallHistoryController::initWithCoalescingStrategyOptions(WXCallHistoryCoalescingStrategy::Collapsing, WXCallHistoryControllerOptionsAllCalls);
    auto request = WXDialRequest::initWithProvider(WXCallProviderManager::init()->telephonyProvider());
    request->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "6505550100"));
    int changes = 0;
    // Observes this controller only, so changes posted by another history object would not be
    // counted.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        WXCallHistoryControllerRecentCallsDidChangeNotification, history.get(), nullptr,
        [&](const KQNotification&) { ++changes; });
    // Optional, so that a completion that never ran (empty) can be told from one that reported
    // false.
    std::optional<bool> opened;
    UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*request->URL(), {},
                                                                        [&](bool ok) { opened = ok; });
    runUntilIdle();
    EXPECT_EQ(opened, true);
    ASSERT_EQ(WXTelephonyTesting::launchJournal().size(), 1u);
    auto rows = history->recentCalls();
    ASSERT_EQ(rows->size(), 1u);
    // The row keeps the bare digits; only the display form adds the brackets and the dash.
    EXPECT_EQ(rows->at(0)->callerId(), "6505550100");
    EXPECT_EQ(rows->at(0)->callerIdForDisplay(), "(650) 555-0100");
    EXPECT_EQ(rows->at(0)->remoteParticipantHandles(), (std::set<QYHandle>{{WXHandleType::PhoneNumber, "6505550100"}}))
        << "the lists find the person called by the call's participant";
    EXPECT_EQ(rows->at(0)->callStatus(), kQYCallStatusConnectedOutgoing);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(WXCallCenter::sharedInstance()->currentCallCount(), 1u);
    EXPECT_TRUE(WXCallCenter::sharedInstance()->frontmostCall()->isOutgoing());
    // The block writes to a local by reference, so it is taken out once the count has been
    // checked.
    KQNotificationCenter::defaultCenter().removeObserver(token);

    // This URL names a provider that does not exist. Since opened still holds true from the first
    // call, finding false afterwards also proves that the completion ran again.
    auto bad = KQURL::URLWithString("kqdial://call?provider=none");
    UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*bad, {}, [&](bool ok) { opened = ok; });
    runUntilIdle();
    EXPECT_EQ(opened, false);
}

// Covers two ways to fail: an error staged for the launch itself, and a request that is not valid
// to begin with. Both have to arrive through the completion.
TEST_F(TelephonyTest, LaunchErrorsReachTheCompletion) {
    auto manager = WXCallProviderManager::init();
    auto request = WXDialRequest::initWithProvider(manager->telephonyProvider());
    request->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "6505550100"));
    // Applies to the next launch, so it has to be set before the request is handed over.
    WXTelephonyTesting::failNextLaunch(KQError::make("test", 7));
    KQErrorRef got;
    bool called = false;
    manager->launchAppForDialRequestCompletion(request, [&](KQErrorRef e) {
        called = true;
        got = e;
    });
    runUntilIdle();
    ASSERT_TRUE(called);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->code(), 7);
    EXPECT_TRUE(WXTelephonyTesting::storedCalls().empty()) << "nothing placed";

    // Only called is reset; got still holds the first error. The callback writes both, so called
    // being true shows that got belongs to this second launch, whose request has no handle.
    called = false;
    manager->launchAppForDialRequestCompletion(WXDialRequest::initWithProvider(manager->telephonyProvider()),
                                              [&](KQErrorRef e) {
                                                  called = true;
                                                  got = e;
                                              });
    runUntilIdle();
    EXPECT_TRUE(called && got) << "an invalid request fails";
}

// Counts the callbacks and notes whether the latest one ran on the expected queue. The callback
// dereferences expected, so it must be set before the delegate is registered.
struct RecordingDelegate : WXCallProviderManagerDelegate {
    KQQueueRef expected;
    int calls = 0;
    bool onQueue = false;
    void providersChangedForProviderManager(WXCallProviderManager&) override {
        ++calls;
        onQueue = expected->isCurrent();
    }
};

TEST_F(TelephonyTest, ProviderLookupsAndDelegatesOnTheirQueue) {
    auto manager = WXCallProviderManager::init();
    EXPECT_EQ(manager->providers().size(), 3u);
    // An out parameter that both lookups must write: the video service sets it to true, and the
    // audio service, served by the same provider, has to set it back to false.
    bool video = false;
    EXPECT_EQ(manager->providerWithServiceVideo(WXCallService::OcutelVideo, &video), manager->ocutelProvider());
    EXPECT_TRUE(video);
    EXPECT_EQ(manager->providerWithServiceVideo(WXCallService::OcutelAudio, &video), manager->ocutelProvider());
    EXPECT_FALSE(video);
    EXPECT_FALSE(manager->providerWithServiceVideo(WXCallService::Unknown, &video));
    auto call = QYRecentCall::init();
    call->setServiceProvider(kQYServiceProviderOcutel);
    EXPECT_TRUE(manager->providerForRecentCall(*call)->isOcutelProvider());

    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->expected = KQQueue::serial("delegate");
    manager->addDelegateQueue(delegate, delegate->expected);
    auto second = WXSenderIdentity::initWithUUIDAccountUUID(KQUUID::random(), KQUUID::random());
    // Replaces the whole list of identities, so the existing first one is passed again beside the
    // new one. The emergency number check below needs both lines.
    WXTelephonyTesting::setSenderIdentities({manager->telephonyProvider()->prioritizedSenderIdentities()[0], second});
    runUntilIdle();
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_TRUE(delegate->onQueue);
    // Compares the references, so the provider must hand back the identity that was put in.
    EXPECT_EQ(manager->telephonyProvider()->senderIdentityForAccountUUID(second->accountUUID()), second);
    // Set after the identity was registered, yet the lookup by UUID sees it. A UUID that belongs
    // to no identity answers false.
    second->setCanAttemptEmergencyCallsWithoutCellularConnection(true);
    EXPECT_TRUE(WXCallCapabilities::canAttemptEmergencyCallsWithoutCellularConnectionWithUUID(second->UUID()));
    EXPECT_FALSE(WXCallCapabilities::canAttemptEmergencyCallsWithoutCellularConnectionWithUUID(KQUUID::random()));
    auto client = WXSenderIdentityClient::init();
    // The same digits give different answers for the two identities, so the check has to use the
    // line's UUID and not the number alone.
    EXPECT_TRUE(client->isEmergencyNumberForDigitsSenderIdentityUUID(
        "911", manager->telephonyProvider()->prioritizedSenderIdentities()[0]->UUID()));
    EXPECT_FALSE(client->isEmergencyNumberForDigitsSenderIdentityUUID("911", second->UUID())) << "per line";
    manager->removeDelegate(delegate);
    // Causes another provider change after the removal; the count staying at 1 shows that the
    // delegate is no longer told.
    WXTelephonyTesting::setProviders(manager->providers());
    runUntilIdle();
    EXPECT_EQ(delegate->calls, 1);
}

// Four providers are asked but only two have an answer staged, so the entry must keep the answers
// apart and give nothing for the other two.
TEST_F(TelephonyTest, MetadataAnswersComeLaterPerProvider) {
    auto cache = WXMetadataCache::initWithDataProviders(
        {WXCallDirectoryMetadataCacheDataProvider::init(), WXMapsMetadataCacheDataProvider::init(),
         WXSuggestionsMetadataCacheDataProvider::init(), WXGeoLocationMetadataCacheDataProvider::init()});
    WXTelephonyTesting::setMetadata("6505550100", "WXMapsMetadataCacheDataProvider", "Corner Bakery");
    WXTelephonyTesting::setMetadata("6505550100", "WXGeoLocationMetadataCacheDataProvider", "Springfield");
    // Written with punctuation and a country, while the answers are staged under "6505550100"; the
    // lookup has to bring both to the same number.
    auto id = WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode("(650) 555-0100", "us");
    int finished = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        WXMetadataCacheDidFinishUpdatingNotification, cache.get(), nullptr, [&](const KQNotification&) { ++finished; });
    cache->updateCacheWithDestinationIDs({id});
    runUntilIdle();
    // Running until idle does not move the clock, so the update is still waiting for its delay: no
    // notification and no entry yet.
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(cache->metadataForDestinationID(*id));
    // Moves the clock by the delay; the run that follows then finishes the update, with a single
    // notification for the whole batch.
    advance(WXMetadataCacheUpdateDelay);
    runUntilIdle();
    EXPECT_EQ(finished, 1);
    auto entry = cache->metadataForDestinationID(*id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->metadataForProvider<WXMapsMetadataCacheDataProvider>(), "Corner Bakery");
    EXPECT_EQ(entry->metadataForProvider<WXGeoLocationMetadataCacheDataProvider>(), "Springfield");
    EXPECT_FALSE(entry->metadataForProvider<WXCallDirectoryMetadataCacheDataProvider>());
    EXPECT_FALSE(entry->metadataForProvider<WXSuggestionsMetadataCacheDataProvider>());
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(TelephonyTest, TelephonyCenterSuspensionAndDeliveryQueue) {
    int immediate = 0, dropped = 0, onQueue = 0;
    // These serve only as observer identities: their addresses are the keys for adding and
    // removing, and their values are not read.
    int observerA = 0, observerB = 0;
    auto queue = KQQueue::serial("delivery");
    WXAddTelephonyCenterObserver(&observerA, WXTelephonyCenterVoicemailIndicatorChangedNotification,
                                 [&](const std::string&, const KQValue&, const KQDictionary& info) {
                                     ++immediate;
                                     // The block counts its runs on the delivery queue separately,
                                     // so that immediate and onQueue both being 1 proves that the
                                     // one delivery took place there.
                                     if (queue->isCurrent()) ++onQueue;
                                     EXPECT_EQ(info.get("count").integerValue(), -1);
                                 },
                                 WXTelephonyCenterSuspensionBehavior::DeliverImmediately);
    WXAddTelephonyCenterObserver(&observerB, WXTelephonyCenterVoicemailIndicatorChangedNotification,
                                 [&](const std::string&, const KQValue&, const KQDictionary&) { ++dropped; },
                                 WXTelephonyCenterSuspensionBehavior::Drop);
    WXTelephonyCenterSetDeliveryQueue(queue);
    WXTelephonyCenterSetSuspended(true);
    // Sent while suspended: the first observer gets it anyway, the second does not. The count of
    // -1 has to come through with its sign, in the notification as well as in the status call
    // below.
    WXTelephonyTesting::setVoicemailIndicator(true, -1);
    runUntilIdle();
    EXPECT_EQ(immediate, 1);
    EXPECT_EQ(onQueue, 1);
    EXPECT_EQ(dropped, 0);
    bool available = false;
    int32_t count = 0;
    TLIndicatorsCopyVoicemailStatus(&available, &count);
    EXPECT_TRUE(available);
    EXPECT_EQ(count, -1);

    WXRemoveEveryTelephonyCenterObserver(&observerA);
    WXTelephonyCenterSetSuspended(false);
    WXTelephonyTesting::setVoicemailIndicator(true, -1);
    runUntilIdle();
    EXPECT_EQ(immediate, 1);
    // The value is 1, from the second change alone. Had the notification sent during suspension
    // been held back and delivered on resuming, it would be 2. The indicator was set to the same
    // values again, so an unchanged state is announced too.
    EXPECT_EQ(dropped, 1);
}

// Only a number that needs its country code is rewritten: "020 7031 3000" with country gb and home
// us loses its leading 0 and gains +44, giving "+442070313000". With equal countries, a leading
// plus, a number as short as "12" or an empty country, the text comes back exactly as given,
// spaces included.
TEST_F(TelephonyTest, NumberToDialFlagsOnlyAChangedNumber) {
    struct Case {
        const char* number;
        const char* country;
        const char* home;
        const char* expected;
        bool changed;
    } cases[] = {
        {"020 7031 3000", "gb", "us", "+442070313000", true},
        {"(650) 253-0000", "us", "us", "(650) 253-0000", false},
        {"+44 20 7031 3000", "gb", "us", "+44 20 7031 3000", false},
        {"12", "gb", "us", "12", false},
        {"020 7031 3000", "", "us", "020 7031 3000", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so the row fails if the function leaves
        // the flag unwritten.
        bool changed = !c.changed;
        EXPECT_EQ(WXNumberToDial(c.number, c.country, c.home, {}, &changed), c.expected) << c.number;
        EXPECT_EQ(changed, c.changed) << c.number;
    }
}

// Reaching the line after the failure is part of the check: the assertion logs and returns instead
// of ending the process.
TEST_F(TelephonyTest, SoftAssertionLogsAndGoesOn) {
    WXAssertionFailure("Service provider is nil");
    EXPECT_TRUE(log().contains("** WXAssertion failure: Service provider is nil"));
    EXPECT_FALSE(WXAssertShouldCrashApplication());
}

TEST_F(TelephonyTest, CallCenterCountsDisplayedCallAndJournals) {
    auto center = WXCallCenter::sharedInstance();
    EXPECT_FALSE(center->frontmostCall());
    int posts = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        WXCallCenterCallStatusChangedNotification, nullptr, nullptr, [&](const KQNotification&) { ++posts; });
    auto first = WXTelephonyTesting::addCall("6505550100", false, false, WXCallStatus::Active);
    auto second = WXTelephonyTesting::addCall("6505550101", true, true, WXCallStatus::Sending);
    EXPECT_EQ(center->currentCallCount(), 2u);
    // With two calls present, the one being sent is displayed ahead of the active one; once it
    // goes idle the display falls back to the first.
    EXPECT_EQ(center->displayedCall(), second);
    WXTelephonyTesting::setCallStatus(second, WXCallStatus::Idle);
    EXPECT_EQ(center->displayedCall(), first);
    center->playDTMFToneForKey('5');
    center->playDTMFToneForKey('#');
    EXPECT_EQ(WXTelephonyTesting::toneJournal(), "5#");
    auto member = WXConversationMember::initWithHandles({WXHandle::handleWithDestinationID("a@example.com")});
    auto join = WXJoinConversationRequest::initWithRemoteMembers({member});
    join->setVideoEnabled(true);
    center->launchAppForJoinRequest(join);
    // Must hold before the next line reads element 0.
    ASSERT_EQ(WXTelephonyTesting::joinJournal().size(), 1u);
    EXPECT_NE(WXTelephonyTesting::joinJournal()[0].find("video=1"), std::string::npos);
    runUntilIdle();
    // Two calls added and one status change make three posts; the tones and the join request add
    // none.
    EXPECT_EQ(posts, 3);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
