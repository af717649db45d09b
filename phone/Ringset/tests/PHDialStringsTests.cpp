/*
 * Exercises the keypad's special codes, the field test launch, the pause and star character sets,
 * and the making of dial requests from handles and recent calls. Launches are queued, so the tests
 * drain the queue before they inspect the recorded requests. Device answers, preferences, log
 * lines and the launch service are test doubles or live under the test's root, and a case that
 * changes one affects the steps after it. The request tests compare numbers with the library's own
 * conversion and finish with the choice of an emergency line.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQHostPreferences.h"

#include "platform/launch/KQSystemServiceClient.h"

#include "phone/Ringset/Dialing/PHDialStrings.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/device/RadioSettings.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

class PHDialStringsTest : public PhoneTest {
protected:
    // Counts lines, not occurrences, over the whole log so far. Expected counts therefore include
    // what earlier steps of the same test wrote.
    size_t logged(const std::string& text) {
        size_t n = 0;
        for (const auto& line : log().lines())
            if (line.fullText.find(text) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(PHDialStringsTest, ServiceCodesSentAtOnce) {
    // The last field is passed separately from the text because the decision also depends on which
    // key was released.
    struct Case { const char* text; char16_t last; bool sent; };
    const Case cases[] = {
        {"**04*1234*5678*5678#", u'#', true},   // PIN change
        {"**042*1234*5678*5678#", u'#', true},  // PIN2 change
        {"**05*12345678*1234*1234#", u'#', true},
        {"**052*12345678*1234*1234#", u'#', true},
        {"*#06#", u'#', true},
        {"**04**#", u'#', true},                 // only stars after the code number
        {"**04*1234*5678*5678#", u'5', false},  // released on another key
        {"**03*1234*5678*5678#", u'#', false},
        {"**04#", u'#', false},
        {"**042#", u'#', false},
        {"**0", u'#', false},
        {"**04*12a4*5678#", u'#', false},
        {"1*#06#", u'#', false},                 // exact comparison
        {"*#06#1", u'#', false},
    };
    // The text is printed on failure; the same text appears with two different keys, so look at
    // the key as well.
    for (const auto& c : cases) EXPECT_EQ(PHShouldAutoDialString(c.text, c.last), c.sent) << c.text;
}

TEST_F(PHDialStringsTest, FieldTestCodeOpensTheChipsetsApplication) {
    KQApplicationTesting::reset();
    // The final star is missing here, and the next line has one too many: the code must match as a
    // whole.
    EXPECT_FALSE(PHLaunchFieldTestIfNeeded("*7264#90818#"));
    EXPECT_FALSE(PHLaunchFieldTestIfNeeded("*7264#90818#**"));
    EXPECT_TRUE(KQApplicationTesting::requests().empty());

    struct Case { const char* chipset; const char* application; };
    // The chipset answer alone decides between the two applications.
    for (auto c : {Case{"ice17", PHFieldTestInternalApplication}, Case{"mav20", PHFieldTestApplication}}) {
        // Clears the request of the previous round, so the size check below sees this launch only.
        KQApplicationTesting::reset();
        KQDeviceTesting::setAnswer(KQDeviceAnswerBasebandChipset, KQValue(std::string(c.chipset)));
        // The space after the first "#" does not prevent the match.
        EXPECT_TRUE(PHLaunchFieldTestIfNeeded("*7264# 90818#*"));
        runUntilIdle();
        auto requests = KQApplicationTesting::requests();
        ASSERT_EQ(requests.size(), 1u) << c.chipset;
        EXPECT_EQ(requests[0].bundleIdentifier, c.application);
    }
    // One line for each of the two chipsets; the texts refused at the start wrote none.
    EXPECT_EQ(logged("matches the field test code, launching the legacy field test app"), 2u);
    // The answer does not wait for the launch.
    KQApplicationTesting::failNextOpen();
    // True means the code was recognised, even though opening the application is set to fail.
    EXPECT_TRUE(PHLaunchFieldTestIfNeeded("*7264#90818#*"));
    runUntilIdle();
    // Without the launch service the keypad dials the text instead.
    KQApplicationTesting::reset();
    // Availability is checked before the answer is given, unlike the outcome of the opening, so
    // the result is false here.
    KQSystemServiceClientTesting::setAbsent(true);
    EXPECT_FALSE(PHLaunchFieldTestIfNeeded("*7264#90818#*"));
    runUntilIdle();
    EXPECT_TRUE(KQApplicationTesting::requests().empty());
    EXPECT_EQ(logged("The system launch service is unavailable"), 1u);
    // Restored at once, since the remaining steps expect launches to work again.
    KQSystemServiceClientTesting::setAbsent(false);
    // The setting takes the code's place.
    ASSERT_TRUE(PHSetFieldTestAccessCode("*1234#56789#*"));
    // The setting goes to the per-host preferences of the phone application's domain.
    auto file = root() + "/var/owner/Library/Preferences/CurrentHost/" + PHPhoneAppPreferencesDomain + ".plist";
    // The whole permission mask is compared: read and write for the owner and nothing for group or
    // others.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(PHLaunchFieldTestIfNeeded("*1234#56789#*"));
    // While a valid setting is stored, the built-in code no longer launches anything.
    EXPECT_FALSE(PHLaunchFieldTestIfNeeded("*7264#90818#*"));
    runUntilIdle();
    // Only 13 characters of digits, "*" and "#" make a code: anything else is refused, and a stored one
    // counts as no setting, so an ordinary number is dialled.
    for (const char* bad : {"911", "5551234", "*1234#", "*1234#56789#**", "*1234#5678a#*", ""}) {
        EXPECT_FALSE(PHSetFieldTestAccessCode(bad)) << bad;
        // Written straight to the preferences, past the setter that has just refused it, to show
        // that reading applies the same rule.
        KQHostPreferencesSetValueOwnerOnly(PHFieldTestAccessCodeKey, KQValue(std::string(bad)), PHPhoneAppPreferencesDomain);
        // The empty value is left out of this check; the built-in code is still tested with it
        // below.
        if (*bad) {
            EXPECT_FALSE(PHLaunchFieldTestIfNeeded(bad)) << bad;
        }
        // The bad value has replaced the valid setting from before, so the built-in code applies
        // again.
        EXPECT_TRUE(PHLaunchFieldTestIfNeeded("*7264#90818#*")) << bad;
    }
    runUntilIdle();
}

TEST_F(PHDialStringsTest, TheChipsetComesFromTheDeviceFile) {
    // No answer is set by hand in this test, so the chipset has to be read from the file written
    // here.
    std::filesystem::create_directories(root() + "/etc");
    ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{KQDeviceAnswerBasebandChipset, "ice21"}}), root() + "/etc/device.plist",
                               KQPlistFormat::XML));
    KQApplicationTesting::reset();
    EXPECT_TRUE(PHLaunchFieldTestIfNeeded("*7264#90818#*"));
    runUntilIdle();
    ASSERT_EQ(KQApplicationTesting::requests().size(), 1u);
    // "ice21" leads to the same application as "ice17" above, so the choice does not hang on one
    // exact chipset name.
    EXPECT_EQ(KQApplicationTesting::requests()[0].bundleIdentifier, PHFieldTestInternalApplication);
}

TEST_F(PHDialStringsTest, PauseAndStarSets) {
    auto pause = KQCharacterSetPause::pauseCharacterSet();
    auto star = KQCharacterSetPause::starAndOctothorpeCharacterSet();
    // The two sets do not overlap: comma and semicolon belong to one, star and octothorpe to the
    // other.
    EXPECT_TRUE(pause->characterIsMember(U',') && pause->characterIsMember(U';'));
    EXPECT_FALSE(pause->characterIsMember(U'*'));
    EXPECT_TRUE(star->characterIsMember(U'*') && star->characterIsMember(U'#'));
    EXPECT_FALSE(star->characterIsMember(U','));
}

TEST_F(PHDialStringsTest, TTYMap) {
    using T = WXDialRequestTTYType;
    // Values on both sides of the known range, 3 and -1, must map to None and not to Default.
    struct Case { int64_t recent; T request; };
    for (auto c : {Case{0, T::Default}, Case{1, T::Direct}, Case{2, T::Relay}, Case{3, T::None}, Case{-1, T::None}})
        EXPECT_EQ(WXDialRequestRingset::dialRequestTTYTypeForRecentCallTTYType(c.recent), c.request) << c.recent;
}

TEST_F(PHDialStringsTest, RequestsFromAProviderAndAHandle) {
    // A provider made here, so which handle types it takes is known.
    auto provider = WXCallProvider::initWithIdentifier("com.example.numbers-only");
    provider->setSupportedHandleTypes({WXHandleType::PhoneNumber, WXHandleType::Generic});
    auto number = WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "5551234");
    auto request = WXDialRequestRingset::dialRequestForCallProviderHandle(provider, number);
    ASSERT_NE(request, nullptr);
    // The request holds the very handle and provider that were passed in.
    EXPECT_EQ(request->handle(), number);
    EXPECT_EQ(request->provider(), provider);
    auto mail = WXHandle::initWithTypeValue(WXHandleType::EmailAddress, "a@b.example");
    // E-mail is not among the provider's supported types, so no request is made. The 3 in the log
    // line is the raw value of that handle type.
    EXPECT_EQ(WXDialRequestRingset::dialRequestForCallProviderHandle(provider, mail), nullptr);
    EXPECT_EQ(logged("Could not create a dial request due to an invalid handle type (3)"), 1u);
}

TEST_F(PHDialStringsTest, RequestsFromARecentCall) {
    auto manager = WXCallProviderManager::init();
    auto account = KQUUID::UUID();
    auto call = QYRecentCall::init();
    // The provider is found again through this identifier, so it is taken from the same manager
    // that is passed below.
    call->setServiceProvider(manager->telephonyProvider()->identifier());
    call->setOutgoingLocalParticipantUUID(account);
    call->setTtyType(1);
    call->setMediaType(QYMediaType::Video);
    // No caller id: no handle, but TTY, video and account.
    auto request = WXDialRequestRingset::dialRequestForRecentCallCallProviderManager(*call, manager);
    ASSERT_NE(request, nullptr);
    // A missing handle does not prevent the request; the other properties are still carried over.
    EXPECT_EQ(request->handle(), nullptr);
    EXPECT_EQ(request->ttyType(), WXDialRequestTTYType::Direct);
    EXPECT_TRUE(request->isVideo());
    EXPECT_EQ(request->localSenderIdentityAccountUUID(), account);
    // With no number there is nothing to convert, so both forms of dial assistance stay off.
    EXPECT_FALSE(request->performDialAssist());
    EXPECT_FALSE(request->performLocalDialAssist());

    call->setCallerId("5551234");
    call->setHandleType(WXHandleType::PhoneNumber);
    call->setIsoCountryCode("us");
    // Changed from video, so that isVideo() below shows the new request follows the call.
    call->setMediaType(QYMediaType::Audio);
    request = WXDialRequestRingset::dialRequestForRecentCallCallProviderManager(*call, manager);
    ASSERT_NE(request, nullptr);
    ASSERT_NE(request->handle(), nullptr);
    bool changed = false;
    KQDictionary options;
    // The expected value needs this option, because the request is built with local assistance
    // suppressed.
    options.set(WXNumberToDialOptionsSuppressLocalAssistKey, KQValue(true));
    // Computed with the same conversion, so the test holds whether or not the number is rewritten
    // in this environment.
    EXPECT_EQ(request->handle()->value(), WXNumberToDial("5551234", "us", "", options, &changed));
    // The request reports assistance exactly when the conversion changed the number.
    EXPECT_EQ(request->isDialAssisted(), changed);
    EXPECT_FALSE(request->isVideo());

    // A caller id of no known type is typed by its shape; only numbers are converted.
    call->setCallerId("ann@example.org");
    call->setHandleType(WXHandleType::Unknown);
    request = WXDialRequestRingset::dialRequestForRecentCallCallProviderManager(*call, manager);
    ASSERT_NE(request, nullptr);
    // The shape of the text gives the e-mail type although the call itself states none.
    EXPECT_EQ(request->handle()->type(), WXHandleType::EmailAddress);
    EXPECT_EQ(request->handle()->value(), "ann@example.org");
    EXPECT_FALSE(request->isDialAssisted());
    // The caller id must appear in the log only in its masked form.
    EXPECT_TRUE(log().contains("Attempting to create a dial request for recent call (<private>)"));

    // An identifier the manager does not know gives no request and one log line.
    call->setServiceProvider("no.such.provider");
    EXPECT_EQ(WXDialRequestRingset::dialRequestForRecentCallCallProviderManager(*call, manager), nullptr);
    EXPECT_EQ(logged("Could not retrieve a call provider for the specified recent call"), 1u);
}

TEST_F(PHDialStringsTest, EmergencyResolutionPicksTheSecondLineAndLeavesTheReceiver) {
    auto manager = WXCallProviderManager::init();
    auto telephony = manager->telephonyProvider();
    // The provider's identities are replaced in place below, so the old list is kept for the end
    // of the test.
    auto saved = telephony->prioritizedSenderIdentities();
    auto first = WXSenderIdentity::initWithUUIDAccountUUID(KQUUID::random(), KQUUID::random());
    auto second = WXSenderIdentity::initWithUUIDAccountUUID(KQUUID::random(), KQUUID::random());
    // Only the second line knows 911, so resolving has to go past the first although it has
    // priority.
    first->setEmergencyNumbers({"999"});
    second->setEmergencyNumbers({"911"});
    telephony->setPrioritizedSenderIdentities({first, second});
    auto request = WXDialRequestRingset::dialRequestForCallProviderHandle(
        telephony, WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "911"));
    ASSERT_NE(request, nullptr);
    // The request starts out on the first line, which makes the switch to the second one visible.
    request->setLocalSenderIdentityUUID(first->UUID());
    request->setLocalSenderIdentityAccountUUID(first->accountUUID());
    auto client = WXSenderIdentityClient::init();
    auto resolved = WXDialRequestRingset::dialRequestByResolvingDialTypeUsingSenderIdentityClient(*request, *client);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->dialType(), WXDialType::Emergency);
    // Line and account must change together; a mix of the two lines would name an account the line
    // does not belong to.
    EXPECT_EQ(resolved->localSenderIdentityUUID(), second->UUID());
    EXPECT_EQ(resolved->localSenderIdentityAccountUUID(), second->accountUUID());
    // Resolving works on a copy, so the caller's request keeps its dial type and its line.
    EXPECT_EQ(request->dialType(), WXDialType::Default);
    EXPECT_EQ(request->localSenderIdentityUUID(), first->UUID());

    // In airplane mode a line counts only when it can place the call without cellular.
    RadioSettings::init()->setAirplaneMode(true);
    // The number is still an emergency number of the second line, so only the missing cellular
    // connection turns the answer to false.
    EXPECT_FALSE(WXDialRequestRingset::canMakeEmergencyCallForDialRequestSenderIdentityClient(*request, second, *client));
    second->setCanAttemptEmergencyCallsWithoutCellularConnection(true);
    EXPECT_TRUE(WXDialRequestRingset::canMakeEmergencyCallForDialRequestSenderIdentityClient(*request, second, *client));
    // Turned off before the next step, which resolves a request again.
    RadioSettings::init()->setAirplaneMode(false);

    // Not an emergency number anywhere: the copy is unchanged.
    auto plain = WXDialRequestRingset::dialRequestForCallProviderHandle(
        telephony, WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "5551234"));
    auto same = WXDialRequestRingset::dialRequestByResolvingDialTypeUsingSenderIdentityClient(*plain, *client);
    // A new object is returned even when nothing had to be changed, so the caller can modify the
    // result without touching its own request.
    EXPECT_NE(same, plain);
    EXPECT_EQ(same->dialType(), WXDialType::Default);
    // Puts back the identities saved at the start.
    telephony->setPrioritizedSenderIdentities(saved);
}

}  // namespace
