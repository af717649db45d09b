/*
 * Checks the heart rate introduction page: which watches get it, how its title and rows are laid
 * out, and how it finishes. The watch's version decides whether the page runs, while a separate
 * data source supplies the rows it shows. Continue ends the page, and the other button opens an
 * about text without telling the engine anything.
 */
#include <gtest/gtest.h>

#include "companion/optins/ZEZIzazilyIntroViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/settings/ZEBAboutTextViewController.h"
#include "platform/settingskit/XKTScreenValues.h"

namespace {

class ZEZIzazilyIntroTests : public ZEBOptinTest {
protected:
    // Sets version and capabilities together and lets both settle. The capability set is replaced,
    // so false leaves the watch with none.
    void watchIs(const std::string& version, bool highHeartRate) {
        registry->setSystemVersion(watch, version);
        registry->setCapabilities(watch, highHeartRate ? std::set<std::string>{ZEBCapabilityHighHeartRate}
                                                       : std::set<std::string>{});
        runUntilIdle();
    }
};

// A 4.3 watch is refused even with the capability, and a 5.0 watch is accepted without it.
TEST_F(ZEZIzazilyIntroTests, RunsFromVersionFiveWhateverTheHighHeartRateCapability) {
    struct Case {
        std::string version;
        bool high, runs;
    };
    for (const Case& c : std::vector<Case>{{"4.3", true, false}, {"4.3", false, false}, {"5.0", false, true},
                                           {"6.1", true, true}}) {
        SCOPED_TRACE(c.version + (c.high ? " H" : ""));
        watchIs(c.version, c.high);
        EXPECT_EQ(KQClassHooks::performClassSelector(ZEZIzazilyIntroViewController::kqClass(), "controllerNeedsToRun")
                      .boolValue(),
                  c.runs);
        // H repeats the capability and L the answer, so the log shows the two are independent; C
        // and A stay NO in all rows.
        EXPECT_TRUE(log().contains(std::string("+[ZEZIzazilyIntroViewController controllerNeedsToRun] (H: ") +
                                   (c.high ? "YES" : "NO") + ") (L: " + (c.runs ? "YES" : "NO") + ") (C: NO) (A: NO)"));
    }
}

TEST_F(ZEZIzazilyIntroTests, ShowsTwoTallRowsBelowTheTitleAndFinishesOnContinue) {
    XKTSetScreenClass(XKTScreenClass::Regular);
    watchIs("5.0", false);
    auto page = show<ZEZIzazilyIntroViewController>();
    EXPECT_EQ(page->style(), 2u);
    EXPECT_FALSE(page->imageView());
    auto& rows = page->features()->features();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->title()->text(), "Low Heart Rate Notifications") << "a text already looked up stays as it is";
    EXPECT_EQ(rows[1]->title()->text(), "High Heart Rate");
    for (const auto& row : rows) {
        EXPECT_NE(row->body()->text(), std::optional<std::string>("HIGH_HEART_BODY")) << "a text, not its key";
        ASSERT_TRUE(row->imageView()->image());
        EXPECT_FALSE(row->imageView()->image()->isPlaceholder()) << "the app ships each row's picture";
    }
    EXPECT_EQ(page->features()->rowHeight(), 120);
    EXPECT_EQ(page->features()->superview(), page->contentView());
    const GRRect frame = page->features()->frame();
    EXPECT_EQ(frame.x(), 11);
    // The rows hang from the title's lower edge, so a title that wraps to more lines pushes them
    // down.
    EXPECT_EQ(frame.y(), page->titleLabel()->frame().maxY() + 32);
    EXPECT_EQ(frame.width(), 375 - 22);
    // 353 is the 375-point width less 11 points on either side. The huge height leaves the fitting
    // unbounded, so the rows report their natural height.
    EXPECT_EQ(frame.height(), page->features()->sizeThatFits({353, 1e6}).height);
    EXPECT_GE(frame.height(), 240);

    page->alternateChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    auto about = std::dynamic_pointer_cast<ZEBAboutTextViewController>(page->presentedViewController());
    ASSERT_TRUE(about);
    EXPECT_EQ(about->titleString(), "About Ridgely");
    // Reading the about text is not a choice; the engine hears nothing until Continue is tapped
    // after it is closed.
    EXPECT_TRUE(engine->calls.empty());
    about->donePressed();
    page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
}

TEST_F(ZEZIzazilyIntroTests, TheSubTitlesLastOccurrenceIsSmallerAndWithoutOneAllIsTitleSize) {
    auto sizeAt = [](const UXAttributedStringRef& text, size_t at) { return text->attributesAtIndex(at).font->pointSize(); };
    // The search ignores case and takes the last match: RATE covers 27 to 30 and gets size 19,
    // while the Rate at 0 keeps 24.
    auto both = ZEZIzazilyIntroViewController::titleWithSubTitle("Rate alerts for your heart RATE", "rate");
    EXPECT_EQ(sizeAt(both, 0), 24);
    EXPECT_EQ(sizeAt(both, 27), 19);
    EXPECT_EQ(sizeAt(both, 30), 19);
    EXPECT_EQ(sizeAt(both, 26), 24);
    // A translated sub-title whose case differs in a letter outside ASCII is still found (UTF-16 units).
    auto cyrillic = ZEZIzazilyIntroViewController::titleWithSubTitle("Уведомления о частоте пульса", "Частоте пульса");
    // The match starts at 14 counted in UTF-16 units. Counted in UTF-8 bytes it would be 26, so
    // mixing the two would shrink the wrong letters.
    EXPECT_EQ(sizeAt(cyrillic, 13), 24);
    EXPECT_EQ(sizeAt(cyrillic, 14), 19);
    EXPECT_EQ(sizeAt(cyrillic, 27), 19);
    auto none = ZEZIzazilyIntroViewController::titleWithSubTitle("Heart alerts", "rate");
    for (size_t i = 0; i < none->length(); ++i) EXPECT_EQ(sizeAt(none, i), 24);
    auto shown = show<ZEZIzazilyIntroViewController>();
    ASSERT_TRUE(shown->titleLabel()->attributedText());
    EXPECT_EQ(shown->titleLabel()->attributedText()->string(), "Heart Rate Notifications");
}

// High heart rate detection alone is not a supported set-up. The result is no list at all rather
// than an empty one, along with a logged error, so a caller has to test it before use.
TEST_F(ZEZIzazilyIntroTests, ADataSourceWithoutLowHeartRateHasNoRows) {
    auto source = ZEZIzazilyFeatureDataSource::init();
    source->setHasHighBPMDetection(true);
    EXPECT_FALSE(source->features());
    EXPECT_TRUE(log().contains("Error! Unsupported ZEZIzazilyFeatureDataSource Configuration!!!"));
}

}  // namespace
