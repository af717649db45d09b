/*
 * Checks where the HUD puts its bars, how the consent answer is stored and read back, and what the
 * disclosure view and the study asset lookup make of the bundle on disk. The tests work through
 * the app's defaults domain and the resolved root, so the answer or the bundle is written first
 * and the view under test is made after it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/camerapairing/ZEBMLCaptureDisclosure.h"
#include "companion/camerapairing/ZEBWristDetectionHUD.h"
#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXScreen.h"

namespace {

class DetectionDisplayTest : public KQTestEnvironment {
protected:
    // Writes the English strings table, replacing that of an earlier call, so one test can try
    // several texts. ASSERT_TRUE returns from this helper alone: after a failed write the test
    // body still runs on.
    void installStudyBundle(const std::string& disclosure, const std::string& link) {
        const std::string bundle = KQRoot::resolve(ZEBInternalUserStudyBundlePath);
        std::filesystem::create_directories(bundle + "/en.lang");
        ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"CAPTURE_DISCLOSURE", disclosure},
                                                        {"CAPTURE_DISCLOSURE_LINK", link},
                                                        {"LEARN_MORE_TITLE", "Why"},
                                                        {"LEARN_MORE_BODY", "Because"},
                                                        {"LEARN_MORE_OKAY", "OK"}}),
                                   bundle + "/en.lang/User_Study.strings"));
    }
    // Reads the raw value past the controller, because its sense is inverted: the key records a
    // denial, so 1 is a refusal, 0 an acceptance and nil no answer.
    KQValue stored() {
        return KQUserDefaults::initWithSuiteName(ZEBAppDefaultsDomain)->objectForKey(ZEBMLCaptureDeniedKey);
    }
};

TEST_F(DetectionDisplayTest, BarsAndLabelTakeTheirFrames) {
    const GRRect screen = UXScreen::mainScreen()->bounds();
    const double H = screen.size.height, W = screen.size.width;
    auto hud = ZEBWristDetectionHUD::initWithFrame(screen);
    ASSERT_EQ(hud->layer()->sublayers().size(), 8u);
    EXPECT_EQ(hud->layer()->sublayers()[0], hud->none());
    EXPECT_EQ(hud->layer()->sublayers()[7], hud->d());
    EXPECT_EQ(hud->none()->frame(), GRRect(0, H - 75, 0, 25));
    EXPECT_EQ(hud->invalid()->frame(), GRRect(0, H - 50, 25, 25));
    EXPECT_EQ(hud->rl()->frame(), GRRect(0, H - 25, 25, 25));
    EXPECT_EQ(hud->prediciton()->frame(), GRRect(0, H - 120, W, 45));
    EXPECT_TRUE(hud->ll()->backgroundColor()->isEqual(*UXColor::colorWithRedGreenBlueAlpha(1, 0.5, 0, 1))) << "plain orange";

    // The arguments follow the initializer's name, time first: none 1, invalid 0, lr 0.5, d 0.25.
    // An update makes the width W times the confidence and stacks rows of 10 from H - 75, so d at
    // index 7 starts at H - 75 + 70 = H - 5.
    hud->updateWithConfidences(*ZEBWristAttributeConfidences::initWithObservationTimeNoneInvalidLrLlRrRlPalmDock(
        0, 1, 0, 0.5, 0, 0, 0, 0, 0.25));
    EXPECT_EQ(hud->none()->frame(), GRRect(0, H - 75, W, 10));
    EXPECT_EQ(hud->invalid()->frame(), GRRect(0, H - 65, 0, 10));
    EXPECT_EQ(hud->lr()->frame(), GRRect(0, H - 55, W * 0.5, 10));
    EXPECT_EQ(hud->p()->frame(), GRRect(0, H - 15, 0, 10));
    EXPECT_EQ(hud->d()->frame(), GRRect(0, H - 5, W * 0.25, 10));
    // Attribute 5 selects the two-part name and 0.875 is printed as a percentage with two
    // decimals. The label keeps its first frame; a summary changes the text.
    hud->updateWithSummary(*ZEBWristAttributeConfidenceSummary::initWithAttributeAndConfidenceValue(5, 0.875));
    EXPECT_EQ(hud->prediciton()->text(), "LeftWrist RightCrown - 87.50%");
    EXPECT_EQ(hud->prediciton()->frame(), GRRect(0, H - 120, W, 45));
}

TEST_F(DetectionDisplayTest, ConsentStatesAndWrites) {
    EXPECT_EQ(ZEBMLCaptureDisclosureController::disclosureState(), 0u);
    EXPECT_TRUE(ZEBMLCaptureDisclosureController::disclosureEffectivelyAccepted());
    // No answer is state 0 and counts as accepted. Stored values and states run differently:
    // refusing stores 1 and gives state 2, accepting stores 0 and gives state 1.
    ZEBMLCaptureDisclosureController::setUserAcceptedDisclosure(false);
    EXPECT_EQ(stored(), KQValue(int64_t(1)));
    EXPECT_EQ(ZEBMLCaptureDisclosureController::disclosureState(), 2u);
    EXPECT_FALSE(ZEBMLCaptureDisclosureController::disclosureEffectivelyAccepted());
    ZEBMLCaptureDisclosureController::setUserAcceptedDisclosure(true);
    EXPECT_EQ(stored(), KQValue(int64_t(0)));
    EXPECT_EQ(ZEBMLCaptureDisclosureController::disclosureState(), 1u);
    ZEBMLCaptureDisclosureController::setUserAcceptedDisclosure(false);
    ZEBMLCaptureDisclosureController::clearDisclosure();
    EXPECT_TRUE(stored().isNil());
    EXPECT_EQ(ZEBMLCaptureDisclosureController::disclosureState(), 0u);
}

TEST_F(DetectionDisplayTest, TheSwitchStartsFromTheAnswerAndWritesChanges) {
    EXPECT_TRUE(ZEBMLCaptureDisclosureView::initWithFrame({})->disclosureToggle()->isOn());
    ZEBMLCaptureDisclosureController::setUserAcceptedDisclosure(false);
    auto view = ZEBMLCaptureDisclosureView::initWithFrame({});
    EXPECT_FALSE(view->disclosureToggle()->isOn());
    view->disclosureToggle()->setOnAnimated(true, false);
    // The switch was set by code, so the event a finger would cause is sent by hand; its action
    // stores the answer.
    view->disclosureToggle()->sendActionsForControlEvents(UXControlEvents::ValueChanged);
    EXPECT_EQ(ZEBMLCaptureDisclosureController::disclosureState(), 1u);
}

TEST_F(DetectionDisplayTest, TheLinkIsTintedFromTheEndCaseInsensitively) {
    installStudyBundle("Learn more about it. Learn More here.", "learn more");
    auto text = ZEBMLCaptureDisclosureView::initWithFrame({})->descriptionText()->attributedText();
    ASSERT_TRUE(text);
    UXRange range;
    // "Learn more about it. " takes 21 units, so the last match starts at 21. The same words at 0
    // stay white, which shows the search from the end, and the capital M shows that case is
    // ignored.
    const UXTextAttributes tinted = text->attributesAtIndex(21, &range);
    EXPECT_EQ(range.location, 21u);
    EXPECT_EQ(range.length, 10u);
    EXPECT_TRUE(tinted.foregroundColor->isEqual(*XKTZizaziTintColor()));
    EXPECT_TRUE(text->attributesAtIndex(0).foregroundColor->isEqual(*UXColor::whiteColor()));

    // Ranges count UTF-16 units: "Schließen · " is 12 of them and 14 bytes.
    installStudyBundle("Schlie\u00dfen \u00b7 Mehr erfahren", "mehr erfahren");
    auto accented = ZEBMLCaptureDisclosureView::initWithFrame({})->descriptionText()->attributedText();
    UXRange link;
    EXPECT_TRUE(accented->attributesAtIndex(12, &link).foregroundColor->isEqual(*XKTZizaziTintColor()));
    EXPECT_EQ(link.location, 12u);
    EXPECT_EQ(link.length, 13u);
    // Unit 11 is the space before the link; a start counted in bytes would be 14 instead of 12.
    EXPECT_TRUE(accented->attributesAtIndex(11).foregroundColor->isEqual(*UXColor::whiteColor()));

    // A link text that does not occur leaves one white run over the whole string.
    installStudyBundle("Nothing to see", "missing");
    auto plain = ZEBMLCaptureDisclosureView::initWithFrame({})->descriptionText()->attributedText();
    UXRange whole;
    EXPECT_TRUE(plain->attributesAtIndex(0, &whole).foregroundColor->isEqual(*UXColor::whiteColor()));
    EXPECT_EQ(whole.length, std::string("Nothing to see").size());
}

TEST_F(DetectionDisplayTest, LearnMoreNeedsAParentController) {
    installStudyBundle("Text. Learn more", "Learn more");
    auto view = ZEBMLCaptureDisclosureView::initWithFrame({});
    // Without a parent there is no controller to present on, and the tap passes without an alert.
    view->tappedLearnMore(*view->tapRecognizer());
    EXPECT_FALSE(log().contains("Presenting 'Learn More' alert"));
    auto parent = UXViewController::init();
    view->setParentController(parent);
    view->tappedLearnMore(*view->tapRecognizer());
    EXPECT_TRUE(log().contains("Presenting 'Learn More' alert"));
    auto alert = std::dynamic_pointer_cast<UXAlertController>(parent->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Why");
    EXPECT_EQ(alert->message(), "Because");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->preferredAction(), alert->actions()[0]) << "its one button is also the preferred action";
}

TEST_F(DetectionDisplayTest, StudyBundleAndItsVideoFile) {
    EXPECT_FALSE(ZEBInternalUserStudyAssetManager::detailBundle());
    EXPECT_FALSE(ZEBInternalUserStudyAssetManager::filePath());
    const std::string bundle = KQRoot::resolve(ZEBInternalUserStudyBundlePath);
    std::filesystem::create_directories(bundle);
    ASSERT_TRUE(ZEBInternalUserStudyAssetManager::detailBundle());
    EXPECT_FALSE(ZEBInternalUserStudyAssetManager::filePath());
    ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"path", "/tmp/scan.mp4"}}), bundle + "/SparwellDetail.plist"));
    EXPECT_EQ(ZEBInternalUserStudyAssetManager::filePath(), "file:///tmp/scan.mp4");
}

}  // namespace
