// The introduction card: its fixed layout, the set-up button in store demo
// mode, the baseline gaps across text sizes and the taps its delegate gets.

#include <gtest/gtest.h>

#include "health/Views/Clinical/QVMedicalRecordPathmateCell.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutFitting.h"

namespace {

// Creates introduction cards through one factory and checks what they expose: constraint
// constants, laid-out frames, button state, text-size gaps and delegate calls. The layout is
// checked twice, first as a flat list of constants and then as real frames, since a right constant
// can still be tied to the wrong view. Tests that depend on app-wide state, such as demo mode or
// the text size, set it first and then create a cell or notify an existing one. Taps are simulated
// by sending control events straight to the buttons.
class QVMedicalRecordPathmateCellTest : public KQTestEnvironment {
protected:
    static std::shared_ptr<QVMedicalRecordPathmateCell> card() {
        return QVMedicalRecordPathmateCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "_PathmateCell");
    }
};

// Both callbacks write to one list, so a test sees the order of the calls as well as which button
// raised which.
struct Taps : QVMedicalRecordPathmateCellDelegate {
    std::vector<std::string> seen;
    void medicalRecordPathmateCellDidTapGetStartedButton(QVMedicalRecordPathmateCell&) override { seen.push_back("get started"); }
    void medicalRecordPathmateCellDidTapLearnMoreButton(QVMedicalRecordPathmateCell&) override { seen.push_back("learn more"); }
};

TEST_F(QVMedicalRecordPathmateCellTest, TheCardsConstraintsCarryTheFixedConstants) {
    auto cell = card();
    std::vector<double> constants;
    for (const auto& c : cell->_setupConstraintsList()) {
        EXPECT_TRUE(c->isActive());
        constants.push_back(c->constant());
    }
    // The two gaps that depend on the text size are read from the cell and put into the expected
    // list, which therefore pins their position. Their values at the default size are pinned
    // separately below. The body gap appears twice because the link hangs below the text at the
    // same distance.
    double title = cell->logoBottomToTitleFirstBaselineConstraint()->constant();
    double body = cell->titleLastBaselineToBodyFirstBaselineConstraint()->constant();
    // card top, leading, trailing, bottom; picture top, centre, size; title…; text…; link…; set-up…; card bottom
    EXPECT_EQ(constants, (std::vector<double>{10, 16, 16, 16, 30, 0, 102, 66, title, 16, -16, body, 0, 0, body, 0, 0, 30, 0, 0, 16}));
    EXPECT_EQ(title, 40) << "at the default text size";
    EXPECT_EQ(body, 32);
    EXPECT_TRUE(UXColorEqual(cell->backgroundColor(), UXColor::clearColor()));
    EXPECT_EQ(cell->selectionStyle(), UXTableViewCellSelectionStyle::None);
    EXPECT_EQ(cell->roundedContentView()->cornerRadius(), 12);
    EXPECT_EQ(cell->logoView()->superview(), cell->contentView()) << "the picture is drawn over the card, not in it";
}

// Laid out, each view stands where its anchors put it: a constraint tied to another view shows here.
TEST_F(QVMedicalRecordPathmateCellTest, LaidOutTheCardStacksPictureTitleTextLinkAndButtonInsideItsInsets) {
    auto cell = card();
    auto& content = *cell->contentView();
    cell->setFrame({0, 0, 375, 600});
    cell->layoutIfNeeded();
    // The first pass at 600 points gives the content its 375 width before the height is measured.
    // The second pass uses the measured height, so the frames below come from a cell with no spare
    // or missing space.
    const auto fitted = kq::detail::fittingHeight(content, 375);
    ASSERT_TRUE(fitted);
    cell->setFrame({0, 0, 375, *fitted});
    cell->layoutIfNeeded();
    // Views may have different parents, as the picture and the card contents do, so every frame is
    // converted to the content view before it is compared.
    auto in = [&](const std::shared_ptr<UXView>& view) { return view->convertRectToView(view->bounds(), &content); };
    const GRRect card = in(cell->roundedContentView());
    // The 26 is the top inset of 10 plus the bottom inset of 16, and the 32 is 16 on each side,
    // which leaves a card 343 wide.
    EXPECT_EQ(card, GRRect(16, 10, 375 - 32, *fitted - 26));
    const GRRect logo = in(cell->logoView());
    EXPECT_EQ(logo.y(), card.y() + 30);
    EXPECT_DOUBLE_EQ(logo.midX(), card.midX());
    const GRRect title = in(cell->titleLabel()), body = in(cell->bodyLabel());
    const GRRect link = in(cell->learnMoreButton()), button = in(cell->getStartedButton());
    // The title is placed by its first baseline, 40 below the picture, so the top of its frame
    // depends on the font. Hence a bound with one point of slack and not an exact value.
    EXPECT_GT(title.y(), logo.maxY() - 1);
    for (const GRRect& row : std::vector<GRRect>{title, body, link, button}) {
        EXPECT_EQ(row.x(), card.x() + 16);
        EXPECT_EQ(row.width(), card.width() - 32);
    }
    EXPECT_GT(body.y(), title.y());
    EXPECT_GT(link.y(), body.y());
    EXPECT_GE(button.y(), link.maxY()) << "the set-up button stands below the link";
    EXPECT_EQ(card.maxY(), button.maxY() + 16);
}

TEST_F(QVMedicalRecordPathmateCellTest, StoreDemoModeDisablesAndGreysOnlyTheSetUpButton) {
    EXPECT_TRUE(card()->getStartedButton()->isEnabled());
    // The mode is switched on before the second card is created, so that card is built under it.
    // The card in the line above shows the normal state.
    XJHealthStoreTesting::setInstallBehavior(false, false, true, false);
    auto cell = card();
    EXPECT_FALSE(cell->getStartedButton()->isEnabled());
    EXPECT_TRUE(UXColorEqual(cell->getStartedButton()->backgroundColor(), UXColor::colorWithWhiteAlpha(2.0 / 3.0, 1)));
    EXPECT_TRUE(cell->learnMoreButton()->isEnabled());
}

TEST_F(QVMedicalRecordPathmateCellTest, ATextSizeChangeRecomputesTheGapsAndTheLastTwoStayEqual) {
    auto cell = card();
    auto app = UXApplication::sharedApplication();
    std::string previous = app->preferredContentSizeCategory();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityLarge);
    // The cell is told by hand and handed the old size, so it can see that the category differs
    // from the one now in force.
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
    // The gaps grow in proportion to the text: 40 becomes about 70.9 and 32 becomes 64.
    EXPECT_DOUBLE_EQ(cell->logoBottomToTitleFirstBaselineConstraint()->constant(), 40 * 39.0 / 22.0);
    EXPECT_DOUBLE_EQ(cell->titleLastBaselineToBodyFirstBaselineConstraint()->constant(), 32 * 30.0 / 15.0);
    EXPECT_EQ(cell->bodyLastBaselineToLearnMoreFirstBaselineConstraint()->constant(),
              cell->titleLastBaselineToBodyFirstBaselineConstraint()->constant());
    // The new font has to keep its bold and tight-leading traits after the size change.
    EXPECT_EQ(cell->titleLabel()->font()->fontDescriptor().symbolicTraits,
              UXFontDescriptorTraitBold | UXFontDescriptorTraitTightLeading);
}

TEST_F(QVMedicalRecordPathmateCellTest, TapsReachTheDelegate) {
    auto cell = card();
    auto taps = std::make_shared<Taps>();
    cell->setDelegate(taps);
    cell->getStartedButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    cell->learnMoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Buttons wired to each other's callback would give the same two entries in reverse order.
    EXPECT_EQ(taps->seen, (std::vector<std::string>{"get started", "learn more"}));
}

}  // namespace
