// The internal study consent: shown only on internal installations until
// accepted or hidden, bold phrases at their first occurrence, and accepting
// records the choice and opens the records onboarding.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalOnboardingViewController.h"
#include "health/ViewControllers/DataCollection/QVOrvaneInternalConsentViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/core/KQString.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

namespace {

using Consent = QVOrvaneInternalConsentViewController;

// Each test gets a fresh fixture, so the profile is built anew over its own health store object.
// The tests drive the consent through its static question, its button and its text function, and
// read the outcome from defaults, the navigation stack and font weights.
class QVOrvaneInternalConsentViewControllerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
};

TEST_F(QVOrvaneInternalConsentViewControllerTest, ShownOnInternalInstallsUntilAcceptedOrHidden) {
    struct Case {
        bool internal, shown, hidden, expected;
    } cases[] = {
        {false, false, false, false}, {true, false, false, true}, {true, true, false, false}, {true, false, true, false},
    };
    auto defaults = KQUserDefaults::standardUserDefaults();
    for (const auto& c : cases) {
        // The first argument makes the install internal and the other three stay false. It is set
        // again for each row, as are both defaults below, so no row inherits a value from the row
        // before.
        XJHealthStoreTesting::setInstallBehavior(c.internal, false, false, false);
        defaults->setObjectForKey(c.shown, QVInternalHealthRecordsConsentScreenShownKey);
        defaults->setObjectForKey(c.hidden, QVHealthRecordsHideConsentKey);
        // The streamed flags name the failing row: 101 is internal, not shown, hidden.
        EXPECT_EQ(Consent::shouldShowConsent(), c.expected) << c.internal << c.shown << c.hidden;
    }
}

TEST_F(QVOrvaneInternalConsentViewControllerTest, AcceptingRecordsTheChoiceAndOpensTheRecordsOnboarding) {
    // An internal install would show the consent, so the false expected at the end has to come
    // from accepting it.
    XJHealthStoreTesting::setInstallBehavior(true, false, false, false);
    auto consent = Consent::initWithProfilePresentingViewController(profile, UXViewController::init());
    auto navigation = UXNavigationController::initWithRootViewController(consent);
    auto window = UXWindow::init();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    runUntilIdle();
    // Stops the test here if there is no button, since the tap below indexes the first one.
    ASSERT_EQ(consent->buttons().size(), 1u);
    EXPECT_TRUE(consent->navigationCancelButton());
    ASSERT_TRUE(navigation->navigationBar()->barTintColor());
    EXPECT_TRUE(navigation->navigationBar()->barTintColor()->isEqual(*UXColor::whiteColor())) << "a white bar while shown";
    consent->buttons()[0]->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    // The cast gives null when another kind of page is on top, so the next assertion checks the
    // type as well as the push.
    auto onboarding = kq::as<QVClinicalOnboardingViewController>(navigation->topViewController());
    ASSERT_TRUE(onboarding) << "the provider search that starts the records onboarding";
    EXPECT_EQ(onboarding->profile(), profile);
    EXPECT_FALSE(Consent::shouldShowConsent());
}

TEST_F(QVOrvaneInternalConsentViewControllerTest, BoldPhrasesAtTheirFirstOccurrenceOnly) {
    auto consent = Consent::initWithProfilePresentingViewController(profile, nullptr);
    const std::string body = "Intro. WHAT DATA WILL BE COLLECTED? Steps. WHAT DATA WILL BE COLLECTED? End.";
    auto text = UXMutableAttributedString::initWithString(body, UXTextAttributes{.font = UXFont::systemFontOfSize(17)});
    consent->updateBodyTextAttributesWithMutableString(*text);
    // "Intro. " takes 7 bytes, the phrase 28 and " Steps. " 8, so first is 7 and second is 43. The
    // base font is not bold, which lets index 0 and 43 show that only the first occurrence
    // changed.
    const size_t first = body.find("WHAT"), second = body.rfind("WHAT");
    EXPECT_EQ(text->attributesAtIndex(first).font->weight(), UXFontWeight::Bold);
    EXPECT_NE(text->attributesAtIndex(second).font->weight(), UXFontWeight::Bold);
    EXPECT_NE(text->attributesAtIndex(0).font->weight(), UXFontWeight::Bold);
    EXPECT_EQ(Consent::boldPhrases().size(), 15u);
}

TEST_F(QVOrvaneInternalConsentViewControllerTest, TheAppsOwnConsentBodyCarriesEveryBoldPhrase) {
    // The app's own table (the tests' main bundle), as an internal install shows it.
    auto consent = Consent::initWithProfilePresentingViewController(profile, nullptr);
    // A missing body becomes an empty string and fails on the next line instead of throwing.
    const std::string body = consent->bodyString().value_or("");
    ASSERT_FALSE(body.empty());
    ASSERT_TRUE(KQString::isSevenBit(body)) << "byte offsets below are the text's own units";
    auto text = UXMutableAttributedString::initWithString(body, UXTextAttributes{.font = UXFont::systemFontOfSize(17)});
    consent->updateBodyTextAttributesWithMutableString(*text);
    for (const auto& phrase : Consent::boldPhrases()) {
        // The search finds the first occurrence, which is the one that gets the bold font.
        const size_t at = body.find(phrase);
        ASSERT_NE(at, std::string::npos) << phrase;
        // Looks at the phrase's last character, so a bold run that stops short fails. A 28-byte
        // phrase found at 7 is checked at 34.
        EXPECT_EQ(text->attributesAtIndex(at + phrase.size() - 1).font->weight(), UXFontWeight::Bold) << phrase;
    }
}

}  // namespace
