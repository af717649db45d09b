/*
 * Drives the current and the legacy SOS opt-in pages through the shared opt-in fixture. A watch
 * capability decides which page asks to run, and a stored trigger value or an eligibility answer
 * decides what the current page shows and writes back. The tests set capabilities, preferences and
 * the eligibility answer first, then show a page and, where an answer is pending, let queued work
 * run before reading the final state. Trigger writes and eligibility checks come from running
 * records, so tests that show several pages compare against a count taken beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "companion/optins/ZEBSOSPages.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQClassTesting.h"
#include "platform/kits/onboarding/KQPrivacySplashPresenter.h"
#include "platform/kits/sos/SOSFallDetection.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

using SOSTesting::Eligibility;

class ZEBSOSPagesTests : public ZEBOptinTest {
protected:
    void TearDown() override {
        // The layout test sets a screen class and does not clear it itself, so it is dropped here,
        // before the base fixture is torn down.
        XKTSetScreenClass(std::nullopt);
        ZEBOptinTest::TearDown();
    }
    void watchWith(std::set<std::string> capabilities) {
        registry->setCapabilities(watch, capabilities);
        runUntilIdle();
    }
    static void storeTrigger(std::optional<bool> trigger) {
        // An empty optional writes nothing and leaves the key absent, which the page treats
        // differently from a stored false: absent makes it wait for eligibility, false does not.
        if (trigger) SOSUtilities::init()->setTessanTriggersEmergencySOS(*trigger);
    }
    static std::vector<bool> writesAfterSeeding(size_t seeded) {
        // Drops the writes the test made itself. For "already on", storing true is one write and
        // seeded counts it, so what remains is the page's own write. seeded must not exceed the
        // current number of writes, or the iterator range would be invalid.
        auto writes = SOSTesting::triggerWrites();
        return {writes.begin() + long(seeded), writes.end()};
    }
    static std::string tessan(const std::string& key) { return ZEBOptinString(key, "SOSSettings-Tessan"); }
};

// Classes are looked up once per run and kept, so each missing one has a test of its own.
TEST_F(ZEBSOSPagesTests, WithoutTheOnboardingClassNeitherPageRuns) {
    // Both capabilities are granted, so a false answer from either page can't be blamed on the
    // watch lacking one.
    watchWith({ZEBCapabilityCurrentSOSPage, ZEBCapabilityLegacySOSPage});
    KQClassTesting::ScopedClassName absent{KQPrivacySplashPresenterClassName, nullptr};
    EXPECT_FALSE(ZEBLegacySOSController::controllerNeedsToRun());
    EXPECT_FALSE(ZEBSOSController::controllerNeedsToRun());
    EXPECT_TRUE(log().contains("Unable to find class KQPrivacySplashPresenter"));
}

TEST_F(ZEBSOSPagesTests, WithoutTheFallDetectionManagerTheCurrentPageDoesNotRun) {
    watchWith({ZEBCapabilityCurrentSOSPage});
    KQClassTesting::ScopedClassName absent{SOSFallDetectionManagerClassName, nullptr};
    EXPECT_FALSE(ZEBSOSController::controllerNeedsToRun());
    EXPECT_TRUE(log().contains("Unable to find class SOSFallDetectionManager"));
}

TEST_F(ZEBSOSPagesTests, EachPageRunsForItsCapability) {
    struct Case {
        std::set<std::string> capabilities;
        bool current, legacy;
    };
    for (const Case& c : std::vector<Case>{{{ZEBCapabilityCurrentSOSPage}, true, false},
                                           {{ZEBCapabilityLegacySOSPage}, false, true},
                                           {{}, false, false}}) {
        // Each set has to replace the one before it: the last row expects both pages to decline
        // after the earlier rows granted one capability each.
        watchWith(c.capabilities);
        EXPECT_EQ(ZEBSOSController::controllerNeedsToRun(), c.current);
        EXPECT_EQ(ZEBLegacySOSController::controllerNeedsToRun(), c.legacy);
    }
}

TEST_F(ZEBSOSPagesTests, TheFallDetectionTriggerShowsAndIsStoredFromItsValueOrTheEligibility) {
    struct Case {
        const char* name;
        std::optional<bool> trigger;
        Eligibility eligibility;
        bool waits, enabled;
    };
    // The stored rows pair the trigger with the opposite eligibility, so they pass only if the
    // stored value wins: "already on" must end enabled although the answer would be NotEligible.
    for (const Case& c : std::vector<Case>{{"never set, eligible", std::nullopt, Eligibility::Eligible, true, true},
                                           {"never set, not eligible", std::nullopt, Eligibility::NotEligible, true, false},
                                           {"already on", true, Eligibility::NotEligible, false, true},
                                           {"already off", false, Eligibility::Eligible, false, false}}) {
        SCOPED_TRACE(c.name);
        // Every row ends with a value stored by the page. Without this removal the second row
        // would find the true written by the first and would not wait at all.
        KQPreferences::sharedInstance()->removeValueForKey(SOSPreferencesDomain, SOSTessanTriggersEmergencySOSKey);
        storeTrigger(c.trigger);
        // Taken after seeding, so the row's own write is not mistaken for the page's.
        const size_t seeded = SOSTesting::triggerWrites().size();
        const int checks = SOSTesting::eligibilityChecks();
        SOSTesting::setEligibility(c.eligibility);
        auto page = show<ZEBSOSController>();
        EXPECT_EQ(page->style(), 32u);
        // Has to be read before the queue runs: the answer is still pending here, and the same
        // spinner and button are expected to have flipped after runUntilIdle.
        EXPECT_EQ(page->spinner()->isAnimating(), c.waits);
        EXPECT_EQ(page->okayButton()->isEnabled(), !c.waits);
        runUntilIdle();
        EXPECT_EQ(SOSTesting::eligibilityChecks() - checks, c.waits ? 1 : 0);
        EXPECT_FALSE(page->spinner()->isAnimating());
        EXPECT_TRUE(page->okayButton()->isEnabled());
        EXPECT_EQ(bool(page->tessanLogoImageView()), c.enabled);
        const std::string body = tessan("SOS_MODE_GETTING_STARTED_DETAIL_NON_CELLULAR");
        EXPECT_EQ(page->bodyLabel()->text(), body + tessan(c.enabled ? "SOS_MODE_TESSAN_ENABLED" : "SOS_MODE_TESSAN_DISABLED"));
        EXPECT_EQ(page->sosLabel()->text(), c.enabled ? tessan("SOS_TESSAN_MODE_GETTING_STARTED_TITLE")
                                                      : ZEBOptinString("SOS_MODE_GETTING_STARTED_TITLE"));
        // Exactly one write is expected in every row, even when the value was already there:
        // "already off" yields {false}, the stored value written again.
        EXPECT_EQ(writesAfterSeeding(seeded), std::vector<bool>{c.enabled}) << "stored, or written back";
        EXPECT_EQ(SOSUtilities::init()->tessanTriggersEmergencySOSNumber(), c.enabled);
        page->okayButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        EXPECT_EQ(engine->calls.back(), "done");
    }
}

TEST_F(ZEBSOSPagesTests, AnEligibilityAnswerThatNeverComesEndsAfterFiveSecondsAndStoresNothing) {
    SOSTesting::setEligibility(Eligibility::Held);
    auto page = show<ZEBSOSController>();
    // With the five seconds in the test's name, the page is checked at 4.9 seconds, still waiting,
    // and at 5.1 seconds, given up.
    advance(ZEBSOSController::kEligibilityTimeout - 0.1);
    EXPECT_TRUE(page->spinner()->isAnimating());
    EXPECT_FALSE(page->okayButton()->isEnabled());
    advance(0.2);
    EXPECT_FALSE(page->spinner()->isAnimating());
    EXPECT_TRUE(page->okayButton()->isEnabled());
    EXPECT_EQ(page->sosLabel()->text(), ZEBOptinString("SOS_MODE_GETTING_STARTED_TITLE"));
    const std::string disabled = tessan("SOS_MODE_GETTING_STARTED_DETAIL_NON_CELLULAR") + tessan("SOS_MODE_TESSAN_DISABLED");
    EXPECT_EQ(page->bodyLabel()->text(), disabled);
    // The return value of 1 shows the page's check was still outstanding after the time-out. It is
    // answered with true, the answer that would add the logo and change the text if it were still
    // heeded.
    EXPECT_EQ(SOSTesting::answerHeldChecks(true), 1);
    runUntilIdle();
    EXPECT_FALSE(page->tessanLogoImageView()) << "the late answer changes nothing";
    EXPECT_EQ(page->bodyLabel()->text(), disabled);
    // The page shows the disabled text but records no decision, so the trigger stays unset, the
    // state in which a page asks for eligibility.
    EXPECT_TRUE(SOSTesting::triggerWrites().empty());
    EXPECT_FALSE(SOSUtilities::init()->tessanTriggersEmergencySOSNumber());
}

TEST_F(ZEBSOSPagesTests, ACellularWatchGetsTheCellularText) {
    watchWith({ZEBCapabilityCurrentSOSPage, ZEBCapabilityCellularPlans});
    // A stored value spares the page the eligibility wait, so its text can be read straight after
    // show, without running the queue.
    storeTrigger(false);
    EXPECT_EQ(show<ZEBSOSController>()->bodyLabel()->text(),
              tessan("SOS_MODE_GETTING_STARTED_DETAIL_CELLULAR") + tessan("SOS_MODE_TESSAN_DISABLED"));
}

TEST_F(ZEBSOSPagesTests, TheLayoutPutsTheLogosTextsAndButtonsBelowTheBar) {
    XKTSetScreenClass(XKTScreenClass::Regular);
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        storeTrigger(enabled);
        auto page = show<ZEBSOSController>();
        const double top = 0;  // no navigation bar above a page shown alone
        EXPECT_TRUE(shipped(page->logoImageView()->image()));
        const GRRect logo = page->logoImageView()->frame();
        // The title hangs below the last logo in the row: the second logo's bottom replaces this
        // value when that logo is shown.
        double logoBottom = logo.maxY();
        if (enabled) {
            EXPECT_TRUE(shipped(page->tessanLogoImageView()->image()));
            const GRRect icon = page->tessanLogoImageView()->frame();
            // floor(366 / 2) puts the second logo at x 183. The first ends 9 points before it: a
            // 60 point wide logo would start at 183 - 69 = 114 and end at 174.
            EXPECT_EQ(icon.minX(), std::floor((375 - 9) / 2.0));
            EXPECT_EQ(logo.minX(), icon.minX() - (logo.size.width + 9));
            logoBottom = icon.maxY();
        } else {
            EXPECT_EQ(logo.minX(), std::floor((375 - logo.size.width) / 2));
        }
        EXPECT_EQ(logo.minY(), top + 10);
        const GRRect title = page->sosLabel()->frame();
        // The height is copied from the frame itself, so only the position and the width, 375 - 42
        // = 333, are really compared.
        EXPECT_EQ(title, (GRRect{21, logoBottom + 4, 375 - 42, title.size.height}));
        const GRRect body = page->bodyLabel()->frame();
        EXPECT_EQ(body.origin, (GRPoint{21, title.maxY() + 5}));
        const GRRect ok = page->okayButton()->frame();
        EXPECT_EQ(ok.origin, (GRPoint{44, body.maxY() + 80}));
        EXPECT_EQ(ok.size.width, 375 - 88);
        EXPECT_EQ(page->okayButton()->superview(), page->scrollView());
        const GRRect more = page->sosLearnMoreButton()->frame();
        // Both buttons are measured from the body text, this one at 10 points and the okay button
        // at 80, so the learn-more button's height does not move the okay button.
        EXPECT_EQ(more.minY(), body.maxY() + 10);
        EXPECT_EQ(page->scrollView()->contentSize(), (GRSize{375, ok.maxY() + 50}));
        EXPECT_EQ(page->scrollView()->frame(), page->view()->bounds());
        EXPECT_EQ(page->okayButtonTopPadding(), 120);
    }
}

TEST_F(ZEBSOSPagesTests, LearnMoreShowsThePrivacySplashFromBothPages) {
    storeTrigger(true);
    auto current = show<ZEBSOSController>();
    current->sosLearnMoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    auto legacy = show<ZEBLegacySOSController>();
    legacy->alternateChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    const auto shown = KQPrivacySplashTesting::presentations();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& [presentation, presenter] :
         {std::pair{shown[0], "ZEBSOSController"}, std::pair{shown[1], "ZEBLegacySOSController"}}) {
        EXPECT_EQ(presentation.identifier, ZEBSOSPrivacySplashIdentifier);
        EXPECT_TRUE(presentation.darkMode);
        EXPECT_EQ(presentation.presentingClass, presenter);
    }
    EXPECT_TRUE(engine->calls.empty()) << "the pages stay";
}

TEST_F(ZEBSOSPagesTests, TheLegacyPageFollowsTheWatchsLanguageAndPutsItsArrowBesideThePicture) {
    watchWith({ZEBCapabilityLegacySOSPage});
    auto page = show<ZEBLegacySOSController>();
    EXPECT_EQ(page->style(), 74u);
    EXPECT_EQ(page->imageResource(), ZEBDeviceAssetPath("Screen-SOS")) << "no language list: left to right";
    EXPECT_EQ(page->detailString(), ZEBOptinString("SOS_MODE_GETTING_STARTED_DETAIL_NO_MEDICAL_CONTACTS"));
    auto domain = QEJDomainAccessor::initWithDomainPairedDevice(".GlobalDomain", ZEBActiveDevice());
    // The first language in the list decides the direction. The same page object then returns the
    // mirrored picture, so the resource is worked out when asked for and not kept from the first
    // call.
    ASSERT_TRUE(domain->setObjectForKey(KQArray{"ar", "en"}, "OrvaneLanguages"));
    EXPECT_EQ(page->imageResource(), ZEBDeviceAssetPath("Screen-SOS-RTL"));
    watchWith({ZEBCapabilityLegacySOSPage, ZEBCapabilitySOSMedicalContacts});
    EXPECT_EQ(page->detailString(), ZEBOptinString("SOS_MODE_GETTING_STARTED_DETAIL"));

    ASSERT_TRUE(page->arrowImageView() && page->imageView());
    EXPECT_TRUE(shipped(page->arrowImageView()->image()));
    EXPECT_EQ(page->arrowImageView()->superview(), page->imageView()->superview());
    EXPECT_EQ(page->imageView()->superview()->subviews().front(), page->imageView()) << "the picture goes to the back";
    for (const auto& [scale, below] : {std::pair{2.0, 108.0}, std::pair{3.0, 140.0}}) {
        UXScreenTesting::configureMainScreen({375, 667}, scale);
        // Layout is run by hand after the screen changes, since the arrow's offset depends on the
        // scale: 108 points below the picture's top at 2x, 140 at 3x.
        page->viewDidLayoutSubviews();
        const GRRect picture = page->imageView()->frame();
        EXPECT_EQ(page->arrowImageView()->frame().origin, (GRPoint{picture.maxX(), picture.minY() + below})) << scale;
    }
}

}  // namespace
