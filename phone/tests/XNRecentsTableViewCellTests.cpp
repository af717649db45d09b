/*
 * Exercises a recents cell both alone and as the single row of a small table. Alone, a cell is
 * given items and the tests read back its labels, icon, badge and constraints. In the table,
 * editing is switched on the table and the effect is read from the cell's constraints and the
 * table's margin. Text size and contrast are shared by the whole process, so the test class puts
 * both back after each test.
 */
#include "phone/Recents/XNRecentsTableViewCell.h"

#include <cmath>

#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXAccessibilityTesting.h"

namespace {

// The subtitle, count and date are fixed, so tests can compare labels with the same literals.
// `line` becomes the badge title, and `glyph` false leaves the image unset, which makes the cell
// hide its icon.
std::shared_ptr<PHMutableRecentsItem> item(const std::string& title, std::optional<std::string> line = std::nullopt,
                                           bool glyph = true) {
    auto made = PHMutableRecentsItem::init();
    made->setLocalizedTitle(title);
    made->setLocalizedSubtitle("mobile");
    made->setLocalizedCount("(2)");
    made->setDate(KQDate(800000000));
    made->setLocalizedSenderIdentityTitle(std::move(line));
    if (glyph) made->setImage(UXImage::imageWithOperations({10, 10}, 1, false, {}));
    return made;
}

// One cell in a table, as the list shows it.
struct OneCell : UXTableViewDataSource {
    // Made once and handed back for every row request, so the cell a test holds is the very object
    // the table shows.
    std::shared_ptr<XNRecentsTableViewCell> cell = XNRecentsTableViewCell::init();
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 1; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override { return cell; }
};
// Members are initialised in declaration order, and `cell` is read out of `source`, so `source`
// has to stay declared first.
struct CellTable {
    std::shared_ptr<OneCell> source = std::make_shared<OneCell>();
    std::shared_ptr<XNRecentsTableViewCell> cell = source->cell;
    std::shared_ptr<UXTableView> table = UXTableView::initWithFrameStyle({{0, 0}, {375, 600}}, UXTableViewStyle::Plain);
    CellTable() {
        table->setDataSource(source);
        table->_setMarginWidth(XNRecentsTableViewCell::marginWidth);
        // The result is dropped because `cell` already points to it. The call is there to bring
        // the cell into the table, so that later editing changes on the table can reach it.
        table->cellForRowAtIndexPath({0, 0});
    }
};

class XNRecentsTableViewCellTests : public PhoneAppTest {
protected:
    void TearDown() override {
        // Both settings live outside the cell and would otherwise carry over into the next test.
        // Large is the size the tests take as their starting point.
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
        UXAccessibilityTesting::setDarkerSystemColorsEnabled(false);
        PhoneAppTest::TearDown();
    }
};

TEST_F(XNRecentsTableViewCellTests, ViewsCarryTheirIdentifiersAndShowTheItem) {
    auto cell = XNRecentsTableViewCell::init();
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::DetailDisclosureButton);
    EXPECT_EQ(cell->callerNameLabel()->accessibilityIdentifier(), "XNRecentsTableViewCell_CallerName");
    EXPECT_EQ(cell->callerLabelLabel()->accessibilityIdentifier(), "XNRecentsTableViewCell_CallerLabel");
    EXPECT_EQ(cell->callerCountLabel()->accessibilityIdentifier(), "XNRecentsTableViewCell_CallerCount");
    EXPECT_EQ(cell->callerDateLabel()->accessibilityIdentifier(), "XNRecentsTableViewCell_CallerDate");
    EXPECT_EQ(cell->callerNameLabel()->contentHuggingPriorityForAxis(0), 1000);
    // Axis 0 is horizontal. The date resists compression at 1000, the required level, and the name
    // at only 250, so in a narrow row the name is cut short and the date keeps its full width.
    EXPECT_EQ(cell->callerDateLabel()->contentCompressionResistancePriorityForAxis(0), 1000);
    EXPECT_EQ(cell->callerNameLabel()->contentCompressionResistancePriorityForAxis(0), 250);
    EXPECT_TRUE(cell->callTypeIconView()->adjustsImageSizeForAccessibilityContentSizeCategory());

    cell->setItem(item("Ada"));
    EXPECT_EQ(cell->callerNameLabel()->text(), "Ada");
    EXPECT_EQ(cell->callerLabelLabel()->text(), "mobile");
    EXPECT_EQ(cell->callerCountLabel()->text(), "(2)");
    // The label holds the date value itself, so this check does not depend on how the date is
    // formatted.
    EXPECT_EQ(cell->callerDateLabel()->date(), KQDate(800000000));
    EXPECT_FALSE(cell->callTypeIconView()->isHidden());

    // No image hides the glyph; the next item with one shows it again.
    cell->setItem(item("Bo", std::nullopt, false));
    EXPECT_TRUE(cell->callTypeIconView()->isHidden());
    cell->setItem(item("Cy"));
    EXPECT_FALSE(cell->callTypeIconView()->isHidden());
    EXPECT_TRUE(cell->callTypeIconView()->image());
}

TEST_F(XNRecentsTableViewCellTests, TheDateKeepsClearOfTheInfoButton) {
    CellTable shown;
    shown.cell->setItem(item("Ada"));
    shown.cell->setFrame({0, 0, 375, 60});
    // Layout works from the frame set just above; before this pass the label positions mean
    // nothing.
    shown.cell->layoutIfNeeded();
    const auto date = shown.cell->callerDateLabel();
    // The label's bounds are in its own coordinates. They are converted to the cell's so that the
    // right edge can be compared with the button's position.
    const GRRect inCell = date->convertRectToView(date->bounds(), shown.cell.get());
    // The info button stands 15 in from the row's trailing edge, 22 wide.
    const double button = 375 - 15 - 22;
    // A label squeezed to nothing would pass the gap check below, so it must first have some
    // width.
    EXPECT_GT(inCell.width(), 0);
    // The button begins at 375 - 15 - 22 = 338, so the date may reach 330 at most.
    EXPECT_LE(inCell.maxX(), button - 8) << "a gap between the date and the button";
}

TEST_F(XNRecentsTableViewCellTests, OneBadgeViewIsReusedAndRemovedForAnEmptyTitle) {
    auto cell = XNRecentsTableViewCell::init();
    cell->setItem(item("Ada", "W"));
    auto badge = cell->badgeView();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->title(), "W");
    // The stack holds the badge first and the subtitle label after it.
    ASSERT_EQ(cell->stackView()->arrangedSubviews().size(), 2u);
    EXPECT_EQ(cell->stackView()->arrangedSubviews().front(), badge);

    cell->setItem(item("Bo", "P"));
    // Compares pointers: the second title goes into the existing view, and the stack still holds
    // two views, not three.
    EXPECT_EQ(cell->badgeView(), badge);
    EXPECT_EQ(badge->title(), "P");
    EXPECT_EQ(cell->stackView()->arrangedSubviews().size(), 2u);

    for (auto empty : {std::optional<std::string>(""), std::optional<std::string>()}) {
        // Puts a badge in place at the start of each pass. Without it the second pass would begin
        // with no badge and show nothing about removal.
        cell->setItem(item("Cy", "P"));
        cell->setItem(item("Di", empty));
        EXPECT_FALSE(cell->badgeView());
        EXPECT_EQ(cell->stackView()->arrangedSubviews(), std::vector<std::shared_ptr<UXView>>{cell->callerLabelLabel()});
    }
}

TEST_F(XNRecentsTableViewCellTests, ArrangementsFollowTheTextSize) {
    auto cell = XNRecentsTableViewCell::init();
    const auto& c = cell->constraints();
    // Both helpers look the font up on each call, so they give the right expectation only after
    // the new text size has been set. The scaled value is rounded up to a whole number.
    auto body = [](double v) { return std::ceil(UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->_scaledValueForValue(v)); };
    auto sub = [](double v) {
        return std::ceil(UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline)->_scaledValueForValue(v));
    };
    // After the first case, which keeps the starting size, each case flips the arrangement. This
    // shows that the large one is undone as well as applied.
    struct Case {
        const char* category;
        bool large;
    } cases[] = {{UXContentSizeCategoryLarge, false}, {UXContentSizeCategoryAccessibilityExtraLarge, true},
                 {UXContentSizeCategoryExtraSmall, false}, {UXContentSizeCategoryAccessibilityMedium, true}};
    std::string previous = UXContentSizeCategoryLarge;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.category);
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(test.category);
        // This cell is in no table or window, so the test delivers the change itself. The new size
        // is set first and the old one is passed in, as the cell reads the current size while
        // handling the call.
        cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
        previous = test.category;
        EXPECT_EQ(cell->accessibilityConstraintsEnabled(), test.large);
        EXPECT_EQ(cell->callerNameLabel()->numberOfLines(), test.large ? 2 : 1);
        EXPECT_EQ(c.nameLeftAlign->constant(), test.large ? 15 : 34);
        // The sign changes with the anchor: 17 in from a leading edge in the standard arrangement,
        // 9 back from a trailing edge in the large one.
        EXPECT_EQ(c.iconX->constant(), test.large ? -9 : 17);
        EXPECT_EQ(c.iconX->secondAnchor()->attribute(), test.large ? UXLayoutAttribute::Trailing : UXLayoutAttribute::Leading);
        // The casts give both branches of the conditional one common type, since the label and the
        // stack view have different pointer types.
        EXPECT_EQ(c.bottom->secondAnchor()->item(), test.large ? std::shared_ptr<KQObject>(cell->callerDateLabel())
                                                               : std::shared_ptr<KQObject>(cell->stackView()));
        // Priorities under 1000 are optional to the layout engine, so these two can yield instead
        // of conflicting with required constraints.
        EXPECT_EQ(c.nameTrailing->priority(), 750);
        EXPECT_EQ(c.bottom->priority(), 999);
        // Each of these belongs to one arrangement only. If the other set stayed active, both
        // layouts would be enforced at once.
        EXPECT_EQ(c.dateTrailing->isActive(), !test.large);
        EXPECT_EQ(c.dateLeftAlign->isActive(), test.large);
        EXPECT_EQ(c.labelCount->isActive(), test.large);
        EXPECT_EQ(c.countTrailing->isActive(), test.large);
        for (const auto& visual : c.nameCountDateVisual) EXPECT_EQ(visual->isActive(), !test.large);
        EXPECT_EQ(c.top->constant(), body(27));
        EXPECT_EQ(c.bottom->constant(), body(13));
        EXPECT_EQ(c.label->constant(), sub(20));
        EXPECT_EQ(c.labelCount->constant(), sub(3));
        EXPECT_EQ(c.dateY->constant(), test.large ? sub(20) : 0);
        // The count follows the name in the standard arrangement, the subtitle in the large one.
        EXPECT_EQ(cell->callerCountLabel()->font(),
                  test.large ? cell->callerLabelLabel()->font() : cell->callerNameLabel()->font());
    }
    ASSERT_EQ(c.nameCountDateVisual.size(), 2u);
    // The first gap is exactly 4 and required; the second is a minimum that gives way at priority
    // 500.
    EXPECT_EQ(c.nameCountDateVisual[0]->constant(), 4);
    EXPECT_EQ(c.nameCountDateVisual[0]->priority(), 1000);
    EXPECT_EQ(c.nameCountDateVisual[1]->relation(), UXLayoutRelation::GreaterThanOrEqual);
    EXPECT_EQ(c.nameCountDateVisual[1]->priority(), 500);
    ASSERT_EQ(c.labelDateVisual.size(), 1u);
}

TEST_F(XNRecentsTableViewCellTests, EditingWidensTheMarginButASwipeKeepsIt) {
    for (bool large : {false, true}) {
        SCOPED_TRACE(large);
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(
            large ? UXContentSizeCategoryAccessibilityLarge : UXContentSizeCategoryLarge);
        // Made after the text size is set, and anew in each pass, so the swipe flag set at the end
        // of one pass does not reach the next.
        CellTable fixture;
        const auto& c = fixture.cell->constraints();
        fixture.table->setEditingAnimated(true, false);
        // Editing widens the margin from 34 to 84. The trailing constants move in by 8 and 9, and
        // the icon moves only in the large arrangement, from -9 to -18.
        EXPECT_EQ(fixture.table->_marginWidth(), 84);
        EXPECT_EQ(c.dateTrailing->constant(), -8);
        EXPECT_EQ(c.countTrailing->constant(), -9);
        EXPECT_EQ(c.iconX->constant(), large ? -18 : 17);
        fixture.table->setEditingAnimated(false, false);
        EXPECT_EQ(fixture.table->_marginWidth(), 34);
        EXPECT_EQ(c.dateTrailing->constant(), 0);
        EXPECT_EQ(c.iconX->constant(), large ? -9 : 17);

        // With the flag already set when editing begins, the cell takes it for a swipe: the margin
        // stays 34 and the trailing constants stay 0.
        fixture.cell->_setShowingDeleteConfirmation(true);
        fixture.table->setEditingAnimated(true, false);
        EXPECT_EQ(fixture.table->_marginWidth(), 34);
        EXPECT_EQ(c.dateTrailing->constant(), 0);
        EXPECT_EQ(c.countTrailing->constant(), 0);
    }
}

TEST_F(XNRecentsTableViewCellTests, GreyTextTakesTheHigherContrastVariant) {
    auto cell = XNRecentsTableViewCell::init();
    auto plain = cell->callerLabelLabel()->textColor();
    UXAccessibilityTesting::setDarkerSystemColorsEnabled(true);
    // Posted after the setting is changed, so a cell that reads the setting on this notification
    // finds the new value.
    KQNotificationCenter::defaultCenter().postNotificationName(UXAccessibilityDarkerSystemColorsStatusDidChangeNotification);
    auto darker = cell->callerLabelLabel()->textColor();
    // The text is grey, so the red component alone tells which of two shades is darker.
    EXPECT_LT(darker->red(), plain->red());
    EXPECT_EQ(cell->callerDateLabel()->textColor()->red(), darker->red());
}

}  // namespace
