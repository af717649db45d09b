/*
 * Checks what is read from a user activity's info dictionary and when a call may be attempted in
 * airplane mode. The first three tests build activities from key-value pairs and pass them to
 * static readers, which yield a handle, a provider identifier, a service or a whole dial request.
 * The last test sets device state instead and asks PHCanAttemptCall. Where a missing key or a
 * refusal should leave a trace, the tests count matching lines in the fixture's log, so the moment
 * the log is cleared matters to the expected numbers.
 */
#include "phone/Ringset/Calls/PHCanAttemptCall.h"
#include "phone/UXUserActivity+Ringset.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/device/RadioSettings.h"
#include "platform/device/WXCallCapabilities.h"
#include "platform/net/KQNetworkReachability.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

class RingsetTests : public PhoneTest {
protected:
    // Counts log lines, not occurrences: the comparison adds 0 or 1 per line, so a line holding
    // the text twice still counts once.
    size_t logged(const std::string& text) {
        size_t n = 0;
        for (const auto& line : log().texts()) n += line.find(text) != std::string::npos;
        return n;
    }
};

const std::string kHandleMissing = "User activity is missing the required key WXCallUserActivityHandleKey.";
const std::string kDestinationMissing = "User activity is missing the required key WXCallUserActivityDestinationIDKey.";

TEST_F(RingsetTests, TheHandleFallsBackToTheDestinationID) {
    auto number = WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "+15550001111");
    // No value means that no handle comes back. The last two fields are how many lines each
    // missing-key message must have in the log for that case.
    struct Case {
        const char* name;
        KQValue handle, destination;
        std::optional<std::string> value;
        size_t handleLines, destinationLines;
    };
    // A missing-key line belongs to an absent key, not to a bad value. The "unusable handle" case
    // has the key with a string under it, so the destination is used and nothing is logged; "no
    // handle" gives the same value with one line.
    const std::vector<Case> cases = {
        {"handle", KQValue(number->dictionaryRepresentation()), KQValue("+15559999999"), "+15550001111", 0, 0},
        {"unusable handle", KQValue("not a dictionary"), KQValue("+15559999999"), "+15559999999", 0, 0},
        {"no handle", KQValue(), KQValue("+15559999999"), "+15559999999", 1, 0},
        {"neither", KQValue(), KQValue(), std::nullopt, 1, 1},
        {"destination of another kind", KQValue(KQDictionary{}), KQValue(42), std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        log().clear();
        KQDictionary info;
        // A nil case value leaves the key out altogether, which keeps "absent" distinct from
        // "present but of another kind".
        if (!c.handle.isNil()) info.set(KQValue(WXCallUserActivityHandleKey), c.handle);
        if (!c.destination.isNil()) info.set(KQValue(WXCallUserActivityDestinationIDKey), c.destination);
        auto handle = UXUserActivityRingset::handle(UXUserActivity("t", info));
        EXPECT_EQ(handle ? std::optional<std::string>(handle->value()) : std::nullopt, c.value) << c.name;
        EXPECT_EQ(logged(kHandleMissing), c.handleLines) << c.name;
        EXPECT_EQ(logged(kDestinationMissing), c.destinationLines) << c.name;
    }
}

TEST_F(RingsetTests, ProviderAndServiceAreReadOnlyWhenOfTheirKind) {
    auto activity = [](KQValue provider, KQValue service) {
        return UXUserActivity("t", {{KQValue(WXCallUserActivityProviderIdentifierKey), provider},
                                    {KQValue(WXCallUserActivityServiceKey), service}});
    };
    EXPECT_EQ(UXUserActivityRingset::callProviderIdentifier(activity(KQValue("p"), KQValue(2))), std::optional<std::string>("p"));
    EXPECT_EQ(UXUserActivityRingset::callService(activity(KQValue("p"), KQValue(2))), 2);
    // The kinds are swapped here. A number is no identifier, and the string "2" is not parsed as a
    // service: it reads as 0, just as an activity without info does.
    EXPECT_FALSE(UXUserActivityRingset::callProviderIdentifier(activity(KQValue(7), KQValue("2"))));
    EXPECT_EQ(UXUserActivityRingset::callService(activity(KQValue(7), KQValue("2"))), 0);
    EXPECT_EQ(UXUserActivityRingset::callService(UXUserActivity()), 0);
}

TEST_F(RingsetTests, TheDialRequestOfAnActivity) {
    auto manager = WXCallProviderManager::init();
    const KQValue destination("+15552223333");
    // By identifier; by service (which says video) when the identifier is unknown.
    auto request = WXDialRequestRingset::dialRequestForUserActivityCallProviderManager(
        UXUserActivity("t", {{KQValue(WXCallUserActivityProviderIdentifierKey), KQValue(kQYServiceProviderTelephony)},
                             {KQValue(WXCallUserActivityDestinationIDKey), destination}}),
        manager);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->provider()->isTelephonyProvider());
    EXPECT_EQ(request->handle()->value(), "+15552223333");
    EXPECT_FALSE(request->isVideo());
    request = WXDialRequestRingset::dialRequestForUserActivityCallProviderManager(
        UXUserActivity("t", {{KQValue(WXCallUserActivityProviderIdentifierKey), KQValue("unknown")},
                             {KQValue(WXCallUserActivityServiceKey), KQValue(int64_t(WXCallService::OcutelVideo))},
                             {KQValue(WXCallUserActivityDestinationIDKey), destination}}),
        manager);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->provider()->isOcutelProvider());
    EXPECT_TRUE(request->isVideo());

    // An empty info dictionary is treated like none at all.
    EXPECT_FALSE(WXDialRequestRingset::dialRequestForUserActivityCallProviderManager(UXUserActivity("t", {}), manager));
    EXPECT_EQ(logged("User activity does not contains a user info dictionary."), 1u);
    EXPECT_FALSE(WXDialRequestRingset::dialRequestForUserActivityCallProviderManager(
        UXUserActivity("t", {{KQValue(WXCallUserActivityProviderIdentifierKey), KQValue("unknown")},
                             {KQValue(WXCallUserActivityDestinationIDKey), destination}}),
        manager));
    // The log is not cleared in this test, so a count of one also shows that the earlier request
    // with an unknown identifier, rescued by its service, did not log this.
    EXPECT_EQ(logged("Could not retrieve a call provider for the specified identifier"), 1u);
}

TEST_F(RingsetTests, CallsInAirplaneModeNeedACallableLineAndANetwork) {
    EXPECT_TRUE(PHCanAttemptCall(0, std::nullopt));
    RadioSettings::init()->setAirplaneMode(true);
    struct Case {
        int64_t dialType;
        bool telephony, emergency, reachable, answer;
    };
    // Dial type 1 follows the emergency flag, while 0 and 2 follow the telephony flag. The first
    // row is refused although emergency calls are possible; the third has a callable line but no
    // network, which is refused too.
    for (const auto& c : std::vector<Case>{{0, false, true, true, false},
                                           {0, true, false, true, true},
                                           {0, true, false, false, false},
                                           {1, false, true, true, true},
                                           {1, true, false, true, false},
                                           {2, true, false, true, true}}) {
        WXCallCapabilitiesTesting::setCanAttemptCallsWithoutCellularConnection(c.telephony, c.emergency);
        KQNetworkReachabilityTesting::setReachable("0.0.0.0", c.reachable);
        log().clear();
        EXPECT_EQ(PHCanAttemptCall(c.dialType, std::nullopt), c.answer) << c.dialType << c.telephony << c.reachable;
        // A refusal must warn exactly once and a permitted call not at all; clearing the log in
        // each round keeps the count to that round.
        EXPECT_EQ(logged("[WARN] Aborting telephony call"), c.answer ? 0u : 1u);
    }
}

}  // namespace
