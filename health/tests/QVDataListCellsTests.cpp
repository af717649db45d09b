// The data list's value row, icon-and-subtitle row and data-source row:
// margins and width shares, the accessibility arrangements both ways, the
// inactive line and the editing checkmark.

#include <gtest/gtest.h>

#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXAnimationTesting.h"

#include "health/Models/Categories/KQDate+QVDataListDataObjectSource.h"
#include "health/Models/Categories/XJObject+QVDataListDataObjectSource.h"
#include "health/Utilities/QVUtilities.h"
#include "health/tests/QVDataListTestSupport.h"
#include "health/Views/TableView Cells/QVDataListViewControllerCell.h"
#include "health/Views/TableView Cells/QVDataProviderTableViewCell.h"
#include "health/Views/TableView Cells/QVDataTableViewCell.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutDirection.h"

namespace {

// How many pixels that are not transparent the bitmaps an image is drawn from hold (its own, and those of the
// images its record draws): a record of strokes alone counts none.
size_t inkPixels(const UXImageRef& image)
{
    // A missing image counts as no ink, which also ends the recursion for a draw operation that
    // carries no image.
    if (!image) return 0;
    size_t ink = 0;
    // Pixels take four bytes with the alpha last, so the walk starts at index 3 and steps by 4:
    // two pixels are read at bytes 3 and 7. Each comparison adds 0 or 1.
    if (const auto& bitmap = image->bitmap())
        for (size_t i = 3; i < bitmap->pixels.size(); i += 4) ink += bitmap->pixels[i] != 0;
    // Images drawn inside this one are counted by the same rule at any depth. An image drawn twice
    // counts twice, so the result suits a test for some ink or none, not a measure of area.
    for (const auto& op : image->operations())
        if (op.kind == UXDrawOperation::Kind::DrawImage) ink += inkPixels(op.image);
    return ink;
}


class QVDataListCellsTest : public KQTestEnvironment {
protected:
    // The size is set on the shared application and not on one cell, and the queue is drained so
    // that whatever the change sets off has run before a test goes on.
    void setTextSize(const char* category) {
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(category);
        runUntilIdle();
    }
};

TEST_F(QVDataListCellsTest, TheValueRowGivesTheValueAtMostHalfTheWidthAfterTheIconAndTheDateTheRestLessFive) {
    // The trailing margin is 5 and grows to 15 while editing; the other three margins stay the
    // same in all cases.
    struct Case {
        const char* name;
        bool icon;
        bool editing;
        double trailingMargin;
    };
    const Case cases[] = {{"plain", false, false, 5}, {"with an icon", true, false, 5}, {"editing", false, true, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = QVDataTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "QuantityCell");
        cell->setFrame(GRRect(0, 0, 320, 44));
        // Both texts are far wider than the row, so the frames show the limits the layout sets and
        // not the natural width of short texts.
        cell->setDisplayValue(std::string(200, '8'));
        cell->setDateString(std::string(200, '1'));
        if (c.icon) cell->imageView()->setImage(QVFallbackImage(GRSize(29, 29)));
        cell->setEditingAnimated(c.editing, false);
        cell->layoutSubviews();
        EXPECT_EQ(cell->marginInsets(), (UXEdgeInsets{7, 15, 7, c.trailingMargin}));
        // For the plain row the right edge is 315 and the start 15, so the value gets at most 150.
        // A value that takes it all ends at 165, which leaves the date 315 - 165 - 5 = 145. While
        // editing, the right edge moves to 305 and the value's limit drops to 145.
        const double right = 320 - c.trailingMargin;
        // With an icon the value starts 5 after the icon's laid-out edge, so the half it may take
        // is half of what remains and not half of the row.
        const double start = c.icon ? cell->imageView()->frame().maxX() + 5 : 15;
        const GRRect value = cell->textLabel()->frame();
        const GRRect date = cell->detailTextLabel()->frame();
        EXPECT_NEAR(value.x(), start, 0.5);
        EXPECT_LE(value.width(), (right - start) / 2 + 0.5);
        EXPECT_NEAR(date.maxX(), right, 0.5);
        EXPECT_LE(date.width(), right - value.maxX() - 5 + 0.5);
        EXPECT_NEAR(value.midY(), 22, 0.5);
        // The separator starts under the value, so it moves along when an icon pushes the value to
        // the right.
        EXPECT_NEAR(cell->separatorInset().left, value.x(), 0.5);
    }
}

// Right to left, the value row is its left-to-right layout mirrored, and stays so when laid out again.
TEST_F(QVDataListCellsTest, RightToLeftTheValueRowIsItsLayoutMirrored) {
    auto row = QVDataTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "QuantityCell");
    row->setFrame(GRRect(0, 0, 320, 44));
    row->imageView()->setImage(QVFallbackImage(GRSize(29, 29)));
    row->setDisplayValue("72 BPM");
    row->setDateString("Today");
    // Lays the row out anew on every call and returns icon, value and date in that order; the
    // indexes below rely on it.
    auto frames = [&] {
        row->layoutSubviews();
        return std::vector<GRRect>{row->imageView()->frame(), row->textLabel()->frame(), row->detailTextLabel()->frame()};
    };
    const auto leftToRight = frames();
    EXPECT_LT(leftToRight[1].maxX(), leftToRight[2].x()) << "value before date";
    // The direction belongs to the whole application, so it is set back at the end of the test,
    // where the original frames have to return exactly.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    // A layout that flipped the frames it finds, instead of computing them afresh, would pass once
    // and undo itself the second time. In a width of 320, a frame at 15 that is 29 wide mirrors to
    // 320 - 15 - 29 = 276, and mirroring that gives 15 again.
    for (int pass = 0; pass < 2; ++pass) {
        const auto rightToLeft = frames();
        for (size_t i = 0; i < leftToRight.size(); ++i)
            EXPECT_EQ(rightToLeft[i], UXRectMirroredInWidth(leftToRight[i], row->contentView()->bounds().width())) << i << " pass " << pass;
    }
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
    EXPECT_EQ(frames(), leftToRight) << "and back";
}

// Rows that stand for a date or an interval: no source or device, their own dates.
TEST_F(QVDataListCellsTest, DateAndIntervalRowsHaveNoSourceAndAnswerTheirDates) {
    const KQDate day = KQDate::dateWithTimeIntervalSinceReferenceDate(800000000);
    const KQDate later = day.dateByAddingTimeInterval(3600);
    auto sample = QVTestHeartRate(60, later);
    auto date = QVDataListDate::dateWithDate(day);
    auto interval = QVDataListDateInterval::intervalWithStartDateEndDate(day, later);
    // Reversed dates give no object at all, so callers have to check the result before using it.
    EXPECT_FALSE(QVDataListDateInterval::intervalWithStartDateEndDate(later, day)) << "an end before the start";
    struct Case {
        const char* name;
        // A plain pointer that owns nothing; the shared pointers above keep the three objects
        // alive through the loop.
        const KQObject* object;
        std::optional<KQDate> start, end;
        bool source;
    };
    // The sample's start is read from the sample itself, since the helper was only given a value
    // and the later date. A date row answers its one date for both ends.
    const Case cases[] = {{"sample", sample.get(), sample->startDate(), later, true},
                          {"date", date.get(), day, day, false},
                          {"interval", interval.get(), day, later, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qv_startDateForDataObject(c.object), c.start);
        EXPECT_EQ(qv_endDateForDataObject(c.object), c.end);
        EXPECT_EQ(qv_sourceForDataObject(c.object) != nullptr, c.source);
        // The device is checked only for rows without a source; nothing is asserted about the
        // sample's own.
        if (!c.source) { EXPECT_FALSE(qv_deviceForDataObject(c.object)); }
    }
    // Two objects made separately from the same date are equal, so the comparison goes by date and
    // not by identity.
    EXPECT_TRUE(date->isEqual(*QVDataListDate::dateWithDate(day)));
    EXPECT_EQ(interval->duration(), 3600);
}

TEST_F(QVDataListCellsTest, AtAnAccessibilityTextSizeTheValueRowKeepsTheToolkitsLayout) {
    setTextSize(UXContentSizeCategoryAccessibilityLarge);
    auto cell = QVDataTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "QuantityCell");
    cell->setFrame(GRRect(0, 0, 320, 44));
    cell->setDisplayValue("72 BPM");
    cell->setDateString("Today");
    // The base class's layout is called by name first, to record where the toolkit alone puts the
    // label. The row's own layout then has to leave it there, so no frame needs to be written into
    // the test.
    cell->UXTableViewCell::layoutSubviews();
    const GRRect inherited = cell->textLabel()->frame();
    cell->layoutSubviews();
    EXPECT_EQ(cell->textLabel()->frame(), inherited);
}

TEST_F(QVDataListCellsTest, TheSubtitleRowSwitchesItsConstraintSetsWithTheTextSizeBothWays) {
    auto cell = QVDataListViewControllerCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, "QVDataListViewControllerCell");
    auto active = [](const std::vector<UXLayoutConstraintRef>& set) {
        bool all = true;
        for (const auto& c : set) all = all && c->isActive();
        return all;
    };
    // Not the opposite of the check above: a set with only some constraints on fails both, so a
    // half-finished switch is caught. An empty set would pass both.
    auto inactive = [](const std::vector<UXLayoutConstraintRef>& set) {
        for (const auto& c : set)
            if (c->isActive()) return false;
        return true;
    };
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(cell->iconImageView()->contentMode(), UXViewContentMode::ScaleAspectFit) << "a non-square icon keeps its shape";
    EXPECT_TRUE(active(cell->regularConstraints()));
    EXPECT_TRUE(inactive(cell->largeTextConstraints()));

    // Kept because it is needed twice: as the previous size passed to the first change and as the
    // size to return to.
    const std::string regular = UXApplication::sharedApplication()->preferredContentSizeCategory();
    setTextSize(UXContentSizeCategoryAccessibilityExtraLarge);
    // The argument carries the size before the change; the new one was set on the application just
    // above. The call is made by hand because the cell is in no window that would pass the change
    // on.
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = regular});
    EXPECT_TRUE(inactive(cell->regularConstraints()));
    EXPECT_TRUE(active(cell->largeTextConstraints()));
    // The offset comes from the subtitle's font at the new size, so it has to be worked out again
    // when the text grows. A cap height of 20 gives -10, which raises the icon by half a capital
    // letter.
    EXPECT_DOUBLE_EQ(cell->largeTextIconImageCenterYAnchorConstraint()->constant(),
                     -cell->subtitleTextLabel()->font()->capHeight() / 2);

    setTextSize(regular.c_str());
    // The same call with the sizes swapped. It catches a cell that only ever switches towards the
    // large layout.
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = UXContentSizeCategoryAccessibilityExtraLarge});
    EXPECT_TRUE(active(cell->regularConstraints()));
    EXPECT_TRUE(inactive(cell->largeTextConstraints()));
}

TEST_F(QVDataListCellsTest, AnInactiveSourceIsGreyTallerByItsLineAndOnlyActiveOnesAreTickedWhileEditing) {
    for (bool isActive : {true, false}) {
        SCOPED_TRACE(isActive ? "active" : "inactive");
        auto cell = QVDataProviderTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, "provider");
        cell->setFrame(GRRect(0, 0, 320, 44));
        cell->setDisplayName("Scale");
        cell->layoutSubviews();
        // Measured before setActive is called, so a new cell has to start out active. These two
        // values are the yardstick for both rounds: setting active again must change nothing, and
        // going inactive must differ by the extra line alone.
        const GRSize activeSize = cell->sizeThatFits(GRSize(320, 0));
        const GRRect textAlone = cell->textLabel()->frame();
        cell->setActive(isActive);
        cell->layoutSubviews();
        // Measured at the name's width, since the expected growth depends on how the line breaks.
        const double line = cell->inactiveLabel()->sizeThatFits(GRSize(textAlone.width(), 0)).height;
        EXPECT_EQ(cell->inactiveLabel()->isHidden(), isActive);
        EXPECT_DOUBLE_EQ(cell->sizeThatFits(GRSize(320, 0)).height, activeSize.height + (isActive ? 0 : line));
        EXPECT_DOUBLE_EQ(cell->textLabel()->frame().y(), textAlone.y() - (isActive ? 0 : line / 2));
        // Holds in both rounds: the label is placed under the name even while it is hidden, so
        // showing it needs no special position.
        EXPECT_DOUBLE_EQ(cell->inactiveLabel()->frame().y(), cell->textLabel()->frame().maxY());
        EXPECT_DOUBLE_EQ(cell->inactiveLabel()->frame().x(), cell->textLabel()->frame().x());
        EXPECT_DOUBLE_EQ(cell->inactiveLabel()->frame().maxX(), cell->contentView()->bounds().maxX() + 10) << "10 past the trailing edge";
        EXPECT_DOUBLE_EQ(textAlone.height(), cell->textLabel()->sizeThatFits(GRSize(textAlone.width(), 0)).height) << "the name's own line";
        EXPECT_DOUBLE_EQ(textAlone.midY(), 22) << "centred in the row";
        // At the height it fits, the row holds the name and its line, centred together.
        const double fitted = cell->sizeThatFits(GRSize(320, 0)).height;
        cell->setFrame(GRRect(0, 0, 320, fitted));
        cell->layoutSubviews();
        const GRRect name = cell->textLabel()->frame();
        // The hidden label must not count towards the block that is centred, so for an active
        // source the block ends with the name itself.
        const double bottom = isActive ? name.maxY() : cell->inactiveLabel()->frame().maxY();
        EXPECT_GE(name.y(), 0);
        EXPECT_LE(bottom, fitted);
        EXPECT_DOUBLE_EQ((name.y() + bottom) / 2, fitted / 2);
        EXPECT_DOUBLE_EQ(cell->imageView()->frame().midY(), name.midY()) << "the checkmark beside the name";
        // Back to the height at which textAlone was measured, for the editing checks.
        cell->setFrame(GRRect(0, 0, 320, 44));
        cell->layoutSubviews();
        // Outside editing the checkmark is both shifted out to the left and fully transparent.
        // Entering editing has to change the two together.
        EXPECT_DOUBLE_EQ(cell->checkmarkLeadingConstraint()->constant(), -14);
        EXPECT_EQ(cell->checkmarkButton()->alpha(), 0);

        // Animated, the checkmark slides in within the animation itself.
        UXAnimationTesting::clearRecords();
        cell->setEditingAnimated(true, true);
        EXPECT_FALSE(UXAnimationTesting::recordsChanging(*cell->checkmarkButton(), "alpha").empty()) << "faded in, animated";
        // Editing is switched off and on again without animation, so the checks below read the end
        // state of the direct path and not one left by the animation.
        cell->setEditingAnimated(false, false);
        cell->setEditingAnimated(true, false);
        cell->layoutSubviews();
        EXPECT_EQ(inkPixels(cell->checkmarkButton()->imageForState(UXControlState::Selected)) > 0, true) << "a tick is drawn";
        // The unselected image is blank but as large as the tick, so selecting or clearing a
        // source does not change the size of the button's image.
        EXPECT_EQ(inkPixels(cell->checkmarkButton()->imageForState(UXControlState::Normal)), 0u);
        EXPECT_EQ(cell->checkmarkButton()->imageForState(UXControlState::Normal)->size(),
                  cell->checkmarkButton()->imageForState(UXControlState::Selected)->size());
        EXPECT_DOUBLE_EQ(cell->checkmarkLeadingConstraint()->constant(), 10);
        EXPECT_EQ(cell->checkmarkButton()->alpha(), 1);
        // The button is visible for both kinds of source while editing; only its selected state,
        // and with it the image shown, tells them apart.
        EXPECT_EQ(cell->checkmarkButton()->isSelected(), isActive);
        // The text moves by 10, less than the checkmark's own travel of 24 from -14 to 10.
        EXPECT_DOUBLE_EQ(cell->textLabel()->frame().x(), textAlone.x() + 10);
        // The cell is still editing here, so the reset has to come from the reuse step; otherwise
        // a recycled row would start with its checkmark slid in.
        cell->prepareForReuse();
        EXPECT_DOUBLE_EQ(cell->checkmarkLeadingConstraint()->constant(), -14);
    }
}

// A page sizes its rows with a cell it has only given a frame: the line is measured where it will be laid out,
// after the icon, not at a width it never gets.
TEST_F(QVDataListCellsTest, ARowSizedBeforeItsFirstLayoutHoldsTheInactiveLineWrappedAfterTheIcon) {
  // The disclosure arrow narrows the content, so it is a second way for the measured width and the
  // laid-out width to drift apart.
  for (bool disclosure : {false, true}) {
    SCOPED_TRACE(disclosure ? "with a disclosure arrow" : "no accessory");
    auto cell = QVDataProviderTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, "provider");
    cell->setDisplayName("Scale");
    cell->setIconImage(QVFallbackImage(GRSize(29, 29)));
    if (disclosure) cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    // Taken before the source is made inactive, as the height that the last check adds the wrapped
    // line to.
    const double activeHeight = cell->sizeThatFits(GRSize(320, 0)).height;
    cell->setActive(false);
    auto line = cell->inactiveLabel();
    // One line that fits the width it would be measured at without this mend but not the width it is laid out
    // at: about 300 points after the icon (not 330, the row and its overhang), about 255 beside a disclosure arrow
    // (not 271, the row's width less the icon).
    const double target = disclosure ? 255 : 300, wider = disclosure ? 271 : 330;
    std::string text = "Inactive";
    // At a width of 1000 the text stays on one line, so this reads its natural length. Adding one
    // short word at a time stops just past the target: too long for the width it is laid out at,
    // yet still under the wider one.
    while (line->sizeThatFits(GRSize(1000, 0)).width < target) {
        text += " a";
        line->setText(text);
    }
    // Guards the setup: a text that overshot the wider width would wrap at either width, and the
    // test could no longer tell the two measurements apart.
    ASSERT_LT(line->sizeThatFits(GRSize(1000, 0)).width, wider);
    cell->setFrame(GRRect(0, 0, 320, 44));
    // Only the frame has been set at this point and no layout has run, so the icon has not been
    // placed yet. The size has to be worked out without relying on subview frames from an earlier
    // pass.
    const double fitted = cell->sizeThatFits(GRSize(320, 0)).height;
    cell->setFrame(GRRect(0, 0, 320, fitted));
    cell->layoutSubviews();
    // Taller than the same text on one line means that it broke into more lines.
    EXPECT_GT(line->frame().height(), line->sizeThatFits(GRSize(1000, 0)).height) << "wrapped where it is laid out";
    EXPECT_LE(line->frame().maxY(), fitted) << "the row holds it";
    EXPECT_NEAR((cell->textLabel()->frame().y() + line->frame().maxY()) / 2, fitted / 2, 0.5) << "the name and its line centred together";
    // An exact match, so sizing and layout have to agree on the line's width. Sizing at a wider
    // one would count a single line here and leave the row too short.
    EXPECT_DOUBLE_EQ(fitted, activeHeight + line->frame().height()) << "taller by the line as it is laid out";
  }
}

}  // namespace
