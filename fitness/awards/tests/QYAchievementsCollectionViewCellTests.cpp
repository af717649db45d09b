// The badge cell: badge rectangle, text insets, texts, the pill and its
// colour, both height rules, the highlight, and late thumbnails after reuse.

#include <gtest/gtest.h>

#include <cmath>

#include "fitness/awards/QYAchievementsCollectionViewCell.h"
#include "platform/kits/achievements/JEHTesting.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTableAppearance.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Drives award badge cells through create, configure, layout, highlight and reuse, then reads back
// frames, texts and layers. The fixture gives a test one text provider and one image factory; the
// factory's cache outlives a single configure call, which the reuse test depends on. Expected
// heights are rebuilt from font metrics and the screen scale, so they hold for whatever font size
// is in force. Further down, a host cell swaps the collection view it carries, and a collection
// view makes badge cells from a class name alone.
class BadgeCellTest : public KQTestEnvironment {
protected:
    std::shared_ptr<QAUIAchievementLocalizationProvider> loc = QAUIAchievementLocalizationProvider::init();
    std::shared_ptr<QAUIBadgeImageFactory> factory = QAUIBadgeImageFactory::init();
};

KQDateComponents someDay() { return JEHDateComponentsForYearMonthDay(2025, 6, 1); }

TEST_F(BadgeCellTest, BadgeRectAndTextInsets) {
    auto cell = QYAchievementsCollectionViewCell::initWithFrame({0, 0, 100, 160});
    cell->layoutSubviews();
    // The width alone sizes the square: 100 less 10 on both sides gives 80. The rest of the 160
    // height is left for the text.
    EXPECT_EQ(cell->badgeRect(), (GRRect{10, 10, 80, 80}));
    // The thumbnail is drawn at its own size, centred; long titles may hyphenate.
    EXPECT_EQ(cell->badgeView()->contentMode(), UXViewContentMode::Center);
    EXPECT_DOUBLE_EQ(UXLabelHyphenationFactor(*cell->label()), 0.1);
    EXPECT_EQ(cell->textInset(), 0);
    // The width has to be set before the flag, because the inset is worked out when the flag is
    // applied: 5 % of 200 is 10, so 5 a side. Had the later width of 100 counted, the inset would
    // be 2.5.
    cell->setPreferredWidth(200);
    cell->setAppliesLargeCellInset(true);
    EXPECT_EQ(cell->textInset(), 5);
    cell->setPreferredWidth(100);  // the width alone does not move the text
    EXPECT_EQ(cell->textInset(), 5);
    cell->setFrame({0, 0, 200, 260});
    cell->layoutSubviews();
    EXPECT_EQ(cell->label()->frame().x(), 5);
    EXPECT_EQ(cell->label()->frame().width(), 190);
    // The label's baseline is relative to its own frame, so the frame's y is added to get cell
    // coordinates. The text hangs from the bottom of a square as wide as the cell, 200, with the
    // first baseline a scaled 17 below it.
    EXPECT_DOUBLE_EQ(cell->label()->frame().y() + cell->label()->firstBaseline(), 200 + cell->label()->font()->_scaledValueForValue(17));
}

TEST_F(BadgeCellTest, Texts) {
    auto earned = JEHTesting::makeAchievement({.uniqueName = "PerfectWeek", .earnedDays = {someDay()}});
    auto unearned = JEHTesting::makeAchievement({.uniqueName = "Untitled"});
    // Every kind of line break, a carriage return and line feed pair counting as one.
    QAUITesting::setTexts("PerfectWeek", {.title = "Perfect\nWeek\r\nof\u2028Moves", .achieved = "Done", .unachieved = std::nullopt});
    // The breaks inside the title become single spaces, so the one newline left is the one between
    // title and description. The second award has no texts set: its unique name stands in for the
    // title, and no empty second line follows.
    struct Case {
        JEHAchievementRef achievement;
        const char* text;
    } cases[] = {{earned, "Perfect Week of Moves\nDone"}, {unearned, "Untitled"}};
    for (const auto& c : cases)
        EXPECT_EQ(QYAchievementsCollectionViewCell::stringForAchievementLocProvider(*c.achievement, *loc)->string(), c.text);
    auto text = QYAchievementsCollectionViewCell::stringForAchievementLocProvider(*earned, *loc);
    // The first and last characters sample the two colour runs: title in white, description in
    // gray.
    EXPECT_TRUE(text->attributesAtIndex(0).foregroundColor->isEqual(*UXColor::whiteColor()));
    EXPECT_TRUE(text->attributesAtIndex(text->length() - 1).foregroundColor->isEqual(*QYAchievementsSystemTextGrayColor()));
}

TEST_F(BadgeCellTest, PillFromCountOneAndGoldForCompetitions) {
    auto cell = QYAchievementsCollectionViewCell::initWithFrame({0, 0, 100, 160});
    // The same day three times still counts as three: the pill shows the number of earned
    // instances, not of distinct days.
    auto thrice = JEHTesting::makeAchievement({.uniqueName = "Streak", .earnedDays = {someDay(), someDay(), someDay()}, .displaysEarnedInstanceCount = true});
    cell->configureWithAchievementBadgeImageFactoryLocProvider(thrice, factory, loc);
    EXPECT_EQ(cell->countLabelView()->alpha(), 1);
    EXPECT_EQ(cell->countLabelView()->label()->text(), "3");
    EXPECT_EQ(cell->countLabelBackgroundColor(), QYAchievementsSystemTextGrayColor());
    cell->layoutSubviews();
    // The pill is placed from the label's last baseline, so this position means something only
    // after layout has run.
    EXPECT_DOUBLE_EQ(cell->countLabelView()->frame().y(), cell->label()->frame().y() + cell->label()->lastLineBaseline() + 6);

    auto once = JEHTesting::makeAchievement({.uniqueName = "Duel", .sourceName = kKSCompetitionsAchievementTemplateSourceIdentifier,
                                             .earnedDays = {someDay()}, .displaysEarnedInstanceCount = true});
    // The same cell is configured again without a reuse step in between, so the gold has to
    // replace the gray left by the previous award.
    cell->configureWithAchievementBadgeImageFactoryLocProvider(once, factory, loc);
    EXPECT_EQ(cell->countLabelView()->label()->text(), "1");
    EXPECT_EQ(cell->countLabelBackgroundColor(), KSLightCompetitionGoldColor());

    // The award asks for a count but has no instances. Zero hides the pill instead of showing "0",
    // and the static rule that the height calculation can share agrees with the cell.
    auto never = JEHTesting::makeAchievement({.uniqueName = "Never", .displaysEarnedInstanceCount = true});
    cell->configureWithAchievementBadgeImageFactoryLocProvider(never, factory, loc);
    EXPECT_EQ(cell->countLabelView()->alpha(), 0);
    EXPECT_FALSE(QYAchievementsCollectionViewCell::shouldShowCountForAchievement(*never));
}

TEST_F(BadgeCellTest, HeightRules) {
    auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleCaption2);
    double line = font->lineHeight();
    double scale = UXScreen::mainScreen()->scale();
    // Heights round up to a whole device pixel, never down, so text is not clipped: at scale 2,
    // 50.2 becomes ceil(100.4) / 2 = 50.5.
    auto up = [&](double v) { return std::ceil(v * scale) / scale; };
    // One line without a count: w + 9 + (h - first baseline) + 12 scaled.
    auto plain = JEHTesting::makeAchievement({.uniqueName = "Plain"});
    auto label = UXLabel::initWithFrame({0, 0, 100, line});
    label->setFont(font);
    label->setText("Plain");
    // Space from the first baseline to the bottom of a one-line label. The formulas need it
    // because the text is positioned by its baseline, not by its top.
    double below = line - label->firstBaseline();
    EXPECT_DOUBLE_EQ(QYAchievementsCollectionViewCell::cellHeightForAchievementPreferredWidthAppliesLargeCellInsetsLocProvider(*plain, 100, false, *loc),
                     up(100 + 9 + below + font->_scaledValueForValue(12)));
    // With a count: the pill hangs 6 under the last baseline and is 14 tall; large insets take 5 %.
    auto counted = JEHTesting::makeAchievement({.uniqueName = "Counted", .earnedDays = {someDay()}, .displaysEarnedInstanceCount = true});
    double h = line, firstBaseline = label->firstBaseline(), lastBaseline = firstBaseline;
    // The badge takes 190 of the 200 width. The sum goes down to the label's bottom, back up to
    // the last baseline, then adds 6 + 14 for the pill. With one line both baselines coincide, so
    // it comes to 190 + 17 + 20 = 227.
    EXPECT_DOUBLE_EQ(QYAchievementsCollectionViewCell::cellHeightForAchievementPreferredWidthAppliesLargeCellInsetsLocProvider(*counted, 200, true, *loc),
                     up(190 + (17 + h - firstBaseline) - (h - lastBaseline) + 20));
    // A second line adds one line's height.
    QAUITesting::setTexts("Plain", {.title = std::nullopt, .achieved = std::nullopt, .unachieved = "Keep going"});
    // The award is unearned, so the unachieved text is the one that supplies the second line.
    EXPECT_DOUBLE_EQ(QYAchievementsCollectionViewCell::cellHeightForAchievementPreferredWidthAppliesLargeCellInsetsLocProvider(*plain, 100, false, *loc),
                     up(100 + 9 + below + line + font->_scaledValueForValue(12)));
    // So does a title too wide for the cell, wrapped by width: no break of its own.
    QAUITesting::setTexts("Plain", {.title = "The longest move streak of all the year", .achieved = std::nullopt, .unachieved = std::nullopt});
    // Only a lower bound, at least three lines in total, since the exact number of wrapped lines
    // depends on glyph widths.
    EXPECT_GE(QYAchievementsCollectionViewCell::cellHeightForAchievementPreferredWidthAppliesLargeCellInsetsLocProvider(*plain, 100, false, *loc),
              up(100 + 9 + below + 2 * line + font->_scaledValueForValue(12)));
}

TEST_F(BadgeCellTest, HighlightAtOnce) {
    auto cell = QYAchievementsCollectionViewCell::initWithFrame({0, 0, 100, 160});
    // The counter is global to the process, so the test compares against its value beforehand.
    int commits = UXTransaction::committedCount();
    cell->setHighlighted(true);
    EXPECT_EQ(cell->darkeningLayer()->opacity(), 0.4);
    EXPECT_EQ(UXTransaction::committedCount(), commits + 1);
    // Switching off implicit animations must end with the transaction; left open, it would also
    // stop animations in unrelated code.
    EXPECT_FALSE(UXTransaction::disableActions() && UXTransaction::depth() > 0);
    cell->setHighlighted(false);
    EXPECT_EQ(cell->darkeningLayer()->opacity(), 0);
    cell->layoutSubviews();
    EXPECT_EQ(cell->darkeningLayer()->frame(), cell->contentView()->layer()->bounds());
}

TEST_F(BadgeCellTest, LateThumbnailIsDroppedAfterReuse) {
    auto cell = QYAchievementsCollectionViewCell::initWithFrame({0, 0, 100, 160});
    auto first = JEHTesting::makeAchievement({.uniqueName = "First"});
    auto second = JEHTesting::makeAchievement({.uniqueName = "Second"});
    cell->configureWithAchievementBadgeImageFactoryLocProvider(first, factory, loc);
    cell->prepareForReuse();
    // The size must equal the one the cell asks for, or the lookup in the cache would miss and the
    // image would not be there at once.
    factory->thumbnailImageForAchievementSize(*second, {100, 100});  // cached: set at once
    cell->configureWithAchievementBadgeImageFactoryLocProvider(second, factory, loc);
    auto shown = cell->badgeView()->image();
    ASSERT_NE(shown, nullptr);
    runUntilIdle();  // the first award's render arrives late
    EXPECT_EQ(cell->badgeView()->image(), shown);
    EXPECT_EQ(cell->badgeView()->image(), factory->thumbnailImageForAchievementSize(*second, {100, 100}));
    auto renders = QAUITesting::renders();
    // Two renders for two awards: the later requests for the second one came from the cache. Its
    // render ran directly in the call above, so it is listed ahead of the first award's, which
    // waited for the queues to run.
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_EQ(renders[1], (std::pair<std::string, bool>{"First", false}));  // off the main thread
}

}  // namespace

#include "fitness/awards/QYRecentAndRelevantCollectionViewCell.h"

namespace {

TEST_F(BadgeCellTest, StripHostCellAndSpacing) {
    auto host = QYRecentAndRelevantCollectionViewCell::initWithFrame({0, 0, 375, 220});
    auto strip = UXCollectionView::initWithFrame({0, 0, 10, 10});
    auto other = UXCollectionView::initWithFrame({0, 0, 10, 10});
    host->setCollectionView(strip);
    // Layout stretches the strip from its initial 10 × 10 to the host's full content area.
    host->layoutSubviews();
    EXPECT_EQ(strip->superview().get(), host->contentView().get());
    EXPECT_EQ(strip->frame(), host->contentView()->bounds());
    // Handing over another view must take the old one out first, or a reused host would show two
    // strips on top of each other.
    host->setCollectionView(other);
    EXPECT_EQ(strip->superview(), nullptr);
    EXPECT_EQ(other->superview().get(), host->contentView().get());
    // 0.034 × 375 = 12.75, at scale 2 → 13.
    EXPECT_EQ(AchievementsInteritemSpacing(), 13);
}

}  // namespace

namespace {

struct OneItem : UXCollectionViewDataSource {
    std::shared_ptr<UXCollectionView> view;
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t) override { return 1; }
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& v, UXIndexPath path) override {
        // The identifier has to match the one used at registration below.
        return v.dequeueReusableCellWithReuseIdentifierForIndexPath("QYAchievementsCollectionViewCell", path);
    }
};

TEST_F(BadgeCellTest, CollectionViewsMakeWholeCellsFromTheRegisteredClass) {
    auto view = UXCollectionView::initWithFrame({0, 0, 375, 200});
    auto source = std::make_shared<OneItem>();
    // The class is found by its name and the collection view creates the cell itself, so the label
    // and the default width of 100 must be in place without the test calling an initialiser.
    view->registerClassForCellWithReuseIdentifier(KQClass::named("QYAchievementsCollectionViewCell"), "QYAchievementsCollectionViewCell");
    view->setDataSource(source);
    view->reloadData();
    auto cell = kq::as<QYAchievementsCollectionViewCell>(view->cellForItemAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell->label(), nullptr);
    EXPECT_EQ(cell->preferredWidth(), 100);
    // The lookup is checked before create() is called, so an unregistered name fails with its name
    // printed instead of crashing.
    for (const char* name : {"QYAchievementsSectionHeaderView", "QYRecentAndRelevantCollectionViewCell", "QYPillLabelView"})
        EXPECT_TRUE(KQClass::named(name) && KQClass::named(name)->create()) << name;
}

}  // namespace
