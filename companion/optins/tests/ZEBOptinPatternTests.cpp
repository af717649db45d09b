#include <gtest/gtest.h>

#include "companion/optins/ZEBDiagnosticsOptinViewController.h"
#include "companion/optins/ZEBLocationOptinViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/settings/ZEBAboutTextViewController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/location/KQLocation.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class ZEBOptinPatternTests : public ZEBOptinTest {};

void tapAction(UXAlertController& alert, size_t index) {
    ASSERT_LT(index, alert.actions().size());
    ASSERT_TRUE(UXTestDriver::tapAlertAction(alert, alert.actions()[index]->title()));
}

TEST_F(ZEBOptinPatternTests, CancellingTheConfirmationWritesNothingAndConfirmingWritesEveryPlaceThenOneDone) {
    KQLocationTesting::setLocationServicesEnabled(false);
    auto page = show<ZEBLocationOptinViewController>();
    engine->onDone = [&] {
        // Every write lands before the page reports itself done.
        EXPECT_TRUE(KQLocationManager::locationServicesEnabled());
        EXPECT_EQ(watchChoices(), std::vector<std::string>{"locationChoice 1"});
    };
    for (int round = 0; round < 2; ++round) {
        page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        auto alert = alertOver(page);
        ASSERT_TRUE(alert);
        tapAction(*alert, 0);  // cancel
        runUntilIdle();
        EXPECT_FALSE(alertOver(page));
        EXPECT_TRUE(engine->calls.empty());
        EXPECT_TRUE(watchChoices().empty());
        EXPECT_FALSE(KQLocationManager::locationServicesEnabled());
    }
    page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    tapAction(*alertOver(page), 1);
    runUntilIdle();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_EQ(KQLocationManager::authorizationStatusForBundle(ZEBWatchFacesLocationBundle),
              KQAuthorizationStatus::AuthorizedWhenInUse);
}

TEST_F(ZEBOptinPatternTests, DecliningWritesNoWithoutAnAlert) {
    KQLocationTesting::setLocationServicesEnabled(true);
    auto page = show<ZEBLocationOptinViewController>();
    page->alternateChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_FALSE(alertOver(page));
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_EQ(watchChoices(), std::vector<std::string>{"locationChoice 0"});
    EXPECT_FALSE(KQLocationManager::locationServicesEnabled());
    EXPECT_EQ(KQLocationManager::authorizationStatusForBundle(ZEBWatchFacesLocationBundle),
              KQAuthorizationStatus::NotDetermined);
}

TEST_F(ZEBOptinPatternTests, TheAboutPageOpensAndClosesAnyNumberOfTimesChangingNothing) {
    KQLocationTesting::setLocationServicesEnabled(false);
    LocalizableZQStringKeySetVariantForTesting("ABOUT_LOCATION_SERVICES_TEXT_WIFI", "ABOUT_LOCATION_SERVICES_TEXT_WLAN");
    auto page = show<ZEBLocationOptinViewController>();
    for (int round = 0; round < 3; ++round) {
        page->learnMoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        auto about = std::dynamic_pointer_cast<ZEBAboutTextViewController>(page->presentedViewController());
        ASSERT_TRUE(about);
        EXPECT_EQ(about->titleString(), "About Location Services");
        EXPECT_EQ(about->headerString(), "ABOUT_LOCATION_SERVICES_TEXT_WLAN");
        ASSERT_EQ(about->bullets().size(), 8u);
        EXPECT_EQ(about->bullets().front(), "Traffic");
        EXPECT_EQ(about->bullets().back(), "Significant Locations");
        EXPECT_EQ(about->footerString(), "You can turn Location Services off at any time in Privacy settings.");
        about->donePressed();
        runUntilIdle();
        EXPECT_FALSE(page->presentedViewController());
    }
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_TRUE(watchChoices().empty());
    EXPECT_FALSE(KQLocationManager::locationServicesEnabled());
}

class EmptyImagePage : public ZEBOptinViewController {
    KQ_CLASS(EmptyImagePage, ZEBOptinViewController)

public:
    static std::shared_ptr<EmptyImagePage> init() {
        auto page = std::shared_ptr<EmptyImagePage>(new EmptyImagePage());
        page->_initOptinPageWithStyle(96);
        return page;
    }
    std::optional<std::string> imageResource() override { return std::string(); }
    std::optional<std::string> okayButtonTitle() override { return ZEBOptinString("OK_TITLE_KEY_ABSENT"); }
};
KQ_REGISTER_CLASS(EmptyImagePage)

TEST_F(ZEBOptinPatternTests, NoOrEmptyImageLeavesTheImageOutAndAMissingTextShowsItsKey) {
    auto empty = show<EmptyImagePage>();
    EXPECT_FALSE(empty->imageView());
    EXPECT_EQ(empty->style(), 96u);
    EXPECT_FALSE(empty->holdBeforeDisplaying().value_or(true));
    ASSERT_TRUE(empty->okayButton());
    EXPECT_EQ(empty->okayButton()->titleForState(UXControlState::Normal), "OK_TITLE_KEY_ABSENT");
    auto locating = show<ZEBLOCTOptinViewController>();
    EXPECT_FALSE(locating->imageView());
    EXPECT_TRUE(show<ZEBDiagnosticsOptinViewController>()->imageView());
}

// A page that sets every layout hook apart from the kit's own gaps.
class PaddedPage : public ZEBOptinViewController {
    KQ_CLASS(PaddedPage, ZEBOptinViewController)

public:
    static std::shared_ptr<PaddedPage> init() {
        auto page = std::shared_ptr<PaddedPage>(new PaddedPage());
        page->_initOptinPageWithStyle(0);
        return page;
    }
    std::optional<std::string> detailString() override { return std::string("Body"); }
    std::optional<std::string> imageResource() override { return ZEBDeviceAssetPath("Screen-Diagnostics"); }
    std::optional<std::string> alternateButtonTitle() override { return std::string("Later"); }
    std::optional<std::string> okayButtonTitle() override { return std::string("OK"); }
    double sidePadding() const override { return 40; }
    double verticalTitleInset() const override { return 9; }
    double imageDetailPadding() const override { return 5; }
    double okayButtonTopPadding() const override { return 31; }
    double alternateButtonDetailTextPaddingWithImage() const override { return 0; }
};
KQ_REGISTER_CLASS(PaddedPage)

TEST_F(ZEBOptinPatternTests, TheKitLayoutTakesEachPagesPaddingHooks) {
    auto plain = show<EmptyImagePage>();
    auto page = show<PaddedPage>();
    // Laid out twice: the title inset must not add up.
    page->viewDidLayoutSubviews();
    EXPECT_EQ(page->titleLabel()->frame().y(), plain->titleLabel()->frame().y() + 9);
    const GRRect detail = page->detailLabel()->frame();
    EXPECT_EQ(detail.x(), 40);
    EXPECT_EQ(detail.width(), 375 - 80);
    ASSERT_TRUE(page->imageView());
    const GRRect image = page->imageView()->frame();
    EXPECT_EQ(image.y(), detail.maxY() + 5);
    const GRRect later = page->alternateChoiceButton()->frame();
    EXPECT_EQ(later.y(), image.maxY());
    EXPECT_EQ(page->okayButton()->frame().y(), later.maxY() + 31);
    // The kit's own gaps stay for a page that sets none.
    EXPECT_EQ(plain->okayButton()->frame().y(), plain->detailLabel()->frame().maxY() + 12);
    EXPECT_EQ(plain->detailLabel()->frame().x(), 16);
}

TEST_F(ZEBOptinPatternTests, ArtworkTakesTheWatchGenerationSuffix) {
    struct Case {
        std::string version, loopra, vokra;
    };
    for (const Case& c : std::vector<Case>{{"2.0", "Screen-Loopra", "Screen-Vokra"},
                                           {"3.2", "Screen-Loopra-v3", "Screen-Vokra-v3"},
                                           {"4.0", "Screen-Loopra-v4", "Screen-Vokra-v3"},
                                           {"7.1", "Screen-Loopra-v4", "Screen-Vokra-v3"}}) {
        SCOPED_TRACE(c.version);
        registry->setSystemVersion(watch, c.version);
        runUntilIdle();
        EXPECT_EQ(ZEBOptinVersionedImageResource("Screen-Loopra"), ZEBDeviceAssetPath(c.loopra));
        EXPECT_EQ(ZEBOptinVersionedImageResource("Screen-Vokra"), ZEBDeviceAssetPath(c.vokra));
        EXPECT_EQ(ZEBOptinVersionedImageResource("Screen-Location"), ZEBDeviceAssetPath("Screen-Location"));
    }
}

TEST_F(ZEBOptinPatternTests, EachPageDescribesItsScreensForTheAutomation) {
    struct Case {
        std::string className, description;
        size_t subViews;
    };
    for (const Case& c : std::vector<Case>{
             {"ZEBLocationOptinViewController", "Location view controller.  Inherits from OptinViewController", 3},
             {"ZEBLOCTOptinViewController", "Locate my Telvar view controller.  Inherits from OptinViewController", 3},
             {"ZEBDiagnosticsOptinViewController", "Analytics view controller.  Inherits from OptinViewController", 3},
             {"ZEBFitnessRouteOptinViewController", "Rorovuz view controller.  Inherits from OptinViewController", 2}}) {
        SCOPED_TRACE(c.className);
        const KQDictionary d = UXAutomationManager::descriptionOfClassNamed(c.className);
        EXPECT_EQ(d[UXAutomationDocumentationDescriptionSelector].stringValue(), c.description);
        EXPECT_EQ(d[UXAutomationSnagbookComponentSelector].stringValue(), "THIS IS THE SNAGBOOK COMPONENT");
        EXPECT_EQ(d[UXAutomationSubViewsSelector].arrayValue().size(), c.subViews);
        const KQDictionary views = d[UXAutomationViewsAndActionsSelector].dictionaryValue();
        const KQDictionary buttons = views[QDRZizaziDefaultView].dictionaryValue()[QDRZizaziButtonsKey].dictionaryValue();
        EXPECT_EQ(buttons[QDRZizaziAboutButton].dictionaryValue()[QDRZizaziLeadsToKey].dictionaryValue()["view"].stringValue(),
                  "ZEBAboutTextViewController:DefaultView");
        const std::string alternateLeadsTo =
            buttons[QDRZizaziAlternateChoiceButton].dictionaryValue()[QDRZizaziLeadsToKey].dictionaryValue()["view"].stringValue();
        EXPECT_EQ(alternateLeadsTo, QDRZizaziNextView);
        const std::string suggestedLeadsTo =
            buttons[QDRZizaziSuggestedChoiceButton].dictionaryValue()[QDRZizaziLeadsToKey].dictionaryValue()["view"].stringValue();
        if (c.subViews == 3) {
            // The confirmation alert: OK goes on, cancel comes back.
            const std::string alertView = suggestedLeadsTo.substr(suggestedLeadsTo.find(':') + 1);
            const KQDictionary alert = views[alertView].dictionaryValue()[QDRZizaziButtonsKey].dictionaryValue();
            EXPECT_EQ(alert[QDRZizaziOKButton].dictionaryValue()[QDRZizaziLeadsToKey].dictionaryValue()["view"].stringValue(),
                      QDRZizaziNextView);
            EXPECT_EQ(alert[QDRZizaziCancelButton].dictionaryValue()[QDRZizaziLeadsToKey].dictionaryValue()["view"].stringValue(),
                      c.className + ":DefaultView");
        } else {
            EXPECT_EQ(suggestedLeadsTo, QDRZizaziNextView);
        }
    }
}

}  // namespace
