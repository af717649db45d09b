// The health app's URLs: which form a URL has, what the parsers hand on,
// and the sample type a URL names.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJAppURLSpecification.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Adds nothing to the shared environment; it only gives these tests a suite name of their own.
class XJAppURLSpecificationTest : public KQTestEnvironment {};

// Dereferences the parse result unchecked, so pass only text that parses as a URL.
KQURL url(const char* text) { return *KQURL::URLWithString(text); }

// Each address goes through all three predicates, so a row fails when its own form is missed and
// also when a second form claims it.
TEST_F(XJAppURLSpecificationTest, EachURLHasOneForm) {
    struct Case {
        const char* text;
        bool login, records, onboarding;
    };
    // The rows vary one part at a time: both custom schemes count as a login, the two https rows
    // with the login host are told apart by path, and the last two keep a valid path or host but
    // change the other side, which must match no form.
    const Case cases[] = {
        {"rivorahealth://clinical-login?code=c&state=s", true, false, false},
        {"x-rivorahealth://clinical-login?code=c&state=s", true, false, false},
        {"https://records-login.rivora.invalid/oauth2-redirect?code=c&state=s", true, false, false},
        {"https://records-login.rivora.invalid/onboarding?gateway=g&token=t", false, false, true},
        {"rivorahealth://view-health-records", false, true, false},
        {"https://elsewhere.invalid/oauth2-redirect?code=c&state=s", false, false, false},
        {"other://clinical-login?code=c&state=s", false, false, false},
    };
    for (const auto& c : cases) {
        const KQURL u = url(c.text);
        EXPECT_EQ(_XJAppURLSpecification::isClinicalLoginRedirectURL(u), c.login) << c.text;
        EXPECT_EQ(_XJAppURLSpecification::isViewHealthRecordsURL(u), c.records) << c.text;
        EXPECT_EQ(_XJAppURLSpecification::isClinicalOnboardingURL(u), c.onboarding) << c.text;
    }
}

// A parser has two outcomes, values or an error, and its return value must agree with whichever
// handler ran.
TEST_F(XJAppURLSpecificationTest, ParsersHandOnTheValuesOrOneError) {
    struct Case {
        const char* text;
        bool parsed;
        int64_t errorCode;  // when not parsed
    };
    // A missing code and an empty one are the same invalid argument, while an error item from the
    // login server keeps its own code. The last row carries a valid code and state but has another
    // form, so it is still refused.
    const Case logins[] = {
        {"rivorahealth://clinical-login?code=c1&state=s1", true, 0},
        {"rivorahealth://clinical-login?state=s1", false, XJErrorCodeInvalidArgument},
        {"rivorahealth://clinical-login?code=&state=s1", false, XJErrorCodeInvalidArgument},
        {"https://records-login.rivora.invalid/oauth2-redirect?error=access_denied", false, XJErrorCodeOAuth2AccessDenied},
        {"rivorahealth://view-health-records?code=c1&state=s1", false, XJErrorCodeInvalidArgument},
    };
    for (const auto& c : logins) {
        // Both start empty, so a handler that was never called shows up as a missing value.
        std::optional<std::pair<std::string, std::string>> values;
        KQErrorRef error;
        // The handlers write to locals that are checked straight after the call, so the parser has
        // to call them before it returns.
        const bool parsed = _XJAppURLSpecification::parseClinicalLoginRedirectURLResultHandlerErrorHandler(
            url(c.text), [&](std::string code, std::string state) { values = {code, state}; }, [&](KQErrorRef e) { error = e; });
        EXPECT_EQ(parsed, c.parsed) << c.text;
        EXPECT_EQ(values.has_value(), c.parsed) << c.text;
        // The one row that parses carries c1 and s1, hence the fixed pair.
        if (c.parsed) {
            EXPECT_EQ(*values, std::make_pair(std::string("c1"), std::string("s1")));
        }
        ASSERT_EQ(error != nullptr, !c.parsed) << c.text;
        if (error) {
            EXPECT_EQ(error->code(), c.errorCode) << c.text;
        }
        // On the parsed row the error is still null, so this also checks that a null error is not
        // taken for a denied login.
        EXPECT_EQ(XJIsOAuth2AccessDeniedError(error), c.errorCode == XJErrorCodeOAuth2AccessDenied) << c.text;
    }

    std::optional<std::pair<std::string, std::string>> onboarding;
    // Passes no error handler: a URL that parses must not need one. The failing call below leaves
    // out the result handler in the same way.
    EXPECT_TRUE(_XJAppURLSpecification::parseClinicalOnboardingURLResultHandlerErrorHandler(
        url("https://records-login.rivora.invalid/onboarding?gateway=g1&token=t1"), [&](std::string g, std::string t) { onboarding = {g, t}; },
        nullptr));
    // Comparing the optional itself makes an uncalled handler a plain mismatch, with no empty
    // value to dereference.
    EXPECT_EQ(onboarding, std::make_pair(std::string("g1"), std::string("t1")));
    KQErrorRef error;
    EXPECT_FALSE(_XJAppURLSpecification::parseClinicalOnboardingURLResultHandlerErrorHandler(
        url("https://records-login.rivora.invalid/onboarding?gateway=g1"), nullptr, [&](KQErrorRef e) { error = e; }));
    EXPECT_TRUE(error);
    const auto activity = XJCreateActivityForOnboarding("g1", "t1");
    EXPECT_EQ(activity.activityType, XJHealthAppActivityType);
    EXPECT_EQ(activity.userInfo.get(XJActivityOnboardingTokenKey), KQValue("t1"));
}

TEST_F(XJAppURLSpecificationTest, ASamplesURLNamesItsSampleType) {
    // The part after "samples/" is the type's identifier.
    auto type = XJSampleTypeFromURL(url("rivorahealth://samples/XJQuantityTypeIdentifierHeartRate"));
    ASSERT_TRUE(type);
    EXPECT_EQ(type->identifier(), XJQuantityTypeIdentifierHeartRate);
    // The way back: an activity made for the type carries the same identifier the URL named.
    EXPECT_EQ(XJCreateActivityForSampleType(*type).userInfo.get(XJActivitySampleTypeKey), KQValue(XJQuantityTypeIdentifierHeartRate));
    // In turn an unknown identifier, no identifier, a foreign scheme and another form of the app's
    // own URLs; each gives no type, not an error.
    for (const char* other : {"rivorahealth://samples/NoSuchType", "rivorahealth://samples", "other://samples/XJQuantityTypeIdentifierHeartRate",
                              "rivorahealth://view-health-records"})
        EXPECT_FALSE(XJSampleTypeFromURL(url(other))) << other;
}

}  // namespace
