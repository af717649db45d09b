/*
 * Checks the display page: the text size slider, the bold text switch with its confirmation sheet,
 * and the images at the ends of the slider. The tests write and read the watch's preferences
 * through accessors of their own, so the pane's getters and setters are measured against what is
 * really stored. The journal shows what the pane pushed to the watch, and it stays empty as long
 * as the pane has just read.
 */
#include <gtest/gtest.h>

#include "companion/settings/display/ZEBDisplayAndBrightnessController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/ui/UXAlertController.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAttributedString.h"

namespace {

class ZEBDisplayAndBrightnessTests : public ZEBSettingsListTestBase {
protected:
    // The journal is cleared after the watch starts but before the pane is made, so a push caused
    // by merely building the page would show up in the tests.
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        startWatch();
        QEJManager::clearJournal();
        pane = ZEBDisplayAndBrightnessController::init();
        pane->specifiers();
    }
    // Stores a value behind the pane's back. It goes through no setter of the pane and leaves no
    // push in the journal.
    void store(const char* domain, const char* key, const KQValue& value) {
        auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(domain);
        accessor->setObjectForKey(value, key);
        accessor->synchronize();
    }
    // Synchronizes before reading, to see what another accessor has written. A key never written
    // comes back as nil, which the bold text test relies on.
    KQValue stored(const char* domain, const char* key) {
        auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(domain);
        accessor->synchronize();
        return accessor->objectForKey(key);
    }
    // Gives one entry per key and not per request, as domain and key with a space between them.
    static std::vector<std::string> pushes() {
        std::vector<std::string> out;
        for (const auto& request : QEJManager::journal())
            for (const auto& key : request.keys) out.push_back(request.domain + " " + key);
        return out;
    }
    std::shared_ptr<ZEBDisplayAndBrightnessController> pane;
};

TEST_F(ZEBDisplayAndBrightnessTests, TextSizeReadsTheSixCategoriesAndWritesARoundedClampedStep) {
    const auto& sizes = pane->contentSizeCategories();
    ASSERT_EQ(sizes.size(), 6u);
    EXPECT_EQ(sizes[1], UXContentSizeCategorySmall);
    EXPECT_EQ(sizes[2], UXContentSizeCategoryLarge) << "no medium step";
    auto slider = pane->specifierForID("TEXT_SIZE_SLIDER_ID");
    // Slider positions are indexes into the six sizes, so 1 is small. A stored size outside the
    // list gives -1 instead of the nearest step.
    EXPECT_EQ(pane->valueForSpecifier(slider).integerValue(), 1) << "nothing stored: small";
    store(ZEBPixelryDomain, ZEBPreferredContentSizeCategoryNameKey, std::string(UXContentSizeCategoryMedium));
    EXPECT_EQ(pane->valueForSpecifier(slider).integerValue(), -1) << "not one of the six";
    EXPECT_EQ(stored(ZEBPixelryDomain, ZEBPreferredContentSizeCategoryNameKey).stringValue(), UXContentSizeCategoryMedium)
        << "reading rewrites nothing";
    EXPECT_TRUE(pushes().empty());
    // A watch set up under an earlier layout keeps the size spelt with another prefix.
    store(ZEBPixelryDomain, ZEBPreferredContentSizeCategoryNameKey, std::string("KQEarlierContentSizeCategoryXL"));
    // The text before "ContentSizeCategory" may differ, so the ending XL alone finds index 3.
    // "Huge" below has the same form but no matching size and gives -1.
    EXPECT_EQ(pane->valueForSpecifier(slider).integerValue(), 3);
    store(ZEBPixelryDomain, ZEBPreferredContentSizeCategoryNameKey, std::string("ContentSizeCategoryHuge"));
    EXPECT_EQ(pane->valueForSpecifier(slider).integerValue(), -1);

    struct Case {
        KQValue value;
        size_t index;
    };
    // The slider's value is rounded and then kept within 0 to 5: 3.4 gives 3, 3.6 gives 4, -2.0
    // gives 0 and 9.0 gives 5. An integer value must work like a floating one.
    for (const Case& c : {Case{3.4, 3}, Case{3.6, 4}, Case{-2.0, 0}, Case{9.0, 5}, Case{int64_t(2), 2}}) {
        // Cleared in each round, so the check at the end sees the single push of this write.
        QEJManager::clearJournal();
        pane->setTextSizeSpecifier(c.value, slider);
        EXPECT_EQ(stored(ZEBPixelryDomain, ZEBPreferredContentSizeCategoryNameKey).stringValue(), sizes[c.index]) << c.value.description();
        EXPECT_EQ(pushes(), std::vector<std::string>{"com.orvane.Pixelry UXPreferredContentSizeCategoryName"});
    }
}

TEST_F(ZEBDisplayAndBrightnessTests, BoldTextWritesOnlyAfterContinue) {
    auto bold = pane->specifierForID("BOLD_TEXT");
    EXPECT_FALSE(pane->valueForSpecifier(bold).boolValue());
    // Turning the switch on just opens the sheet; the value is written by the handler of its
    // second action.
    pane->setBoldTextEnabledSpecifier(true, bold);
    auto sheet = pane->boldTextSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Applying this setting will restart your watch.");
    ASSERT_EQ(sheet->actions().size(), 2u);
    sheet->actions()[0]->_runHandler();  // CANCEL
    // Nil and not false: cancelling must leave the key unwritten.
    EXPECT_TRUE(stored(ZEBAccessibilityDomain, ZEBEnhancedTextLegibilityEnabledKey).isNil());
    EXPECT_TRUE(pushes().empty());

    // The setter is called again to get a new sheet, since the first was answered with cancel.
    pane->setBoldTextEnabledSpecifier(true, bold);
    EXPECT_EQ(pane->boldTextSheet()->actions()[1]->title(), "Continue");
    pane->boldTextSheet()->actions()[1]->_runHandler();
    EXPECT_TRUE(pane->valueForSpecifier(bold).boolValue());
    // One push for two attempts, so the cancelled one added none.
    EXPECT_EQ(pushes(), std::vector<std::string>{"com.orvane.Accessibility EnhancedTextLegibilityEnabled"});
}

TEST_F(ZEBDisplayAndBrightnessTests, TheTextSizeEndImagesAreTheSampleAtFourteenAndTwentyFourPoints) {
    auto slider = pane->specifierForID("TEXT_SIZE_SLIDER_ID");
    auto small = slider->propertyForKey(XTSliderLeftImageKey).objectAs<UXImage>();
    auto large = slider->propertyForKey(XTSliderRightImageKey).objectAs<UXImage>();
    ASSERT_TRUE(small && large);
    EXPECT_GE(small->size().height, 20);
    EXPECT_GT(large->size().width, small->size().width);
    // The expected width is measured from the same letter and font, so the check does not depend
    // on the font's real metrics.
    auto sample = UXAttributedString::initWithString("A", UXTextAttributes::withFont(XKTFontWithSize(24)));
    EXPECT_DOUBLE_EQ(large->size().width, sample->size().width + 3) << "3 points wider than the text";
    EXPECT_EQ(pane->brightnessSlider()->identifier(), "BRIGHTNESS_LEVEL_ID");
}

}  // namespace
