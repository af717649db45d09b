/*
 * Checks the header views and the mailbox row against exact layout numbers: scaled baselines,
 * insets, priorities, texts and frames. The header tests give a new view a fixed frame and run one
 * constraint and layout pass before they read it. What they read depends on the content size
 * category of the shared application, so the fixture sets a known category before each test and a
 * test that changes it affects the views it builds next. The connection header is also taken
 * through its two button states, and the mailbox row is checked first by its settings and then by
 * its laid out frames.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "phone/Voicemail/XNVoicemailTableHeaderView.h"
#include "phone/Voicemail/tests/VoicemailTabTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"

namespace {

class XNVoicemailTableHeaderViewTest : public VoicemailTabTest {
protected:
    void SetUp() override {
        // The base fixture runs first, so the category set after it is the one the test starts
        // with.
        VoicemailTabTest::SetUp();
        setCategory(UXContentSizeCategoryLarge);
    }
    static void setCategory(const char* category) {
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(category);
    }
    // Returns the view with its own type, so a caller can still reach members of a subclass, such
    // as the button of the connection header.
    template <class View>
    static std::shared_ptr<View> loaded(std::shared_ptr<View> view) {
        view->setFrame({0, 0, 320, 120});
        // Constraints are brought up to date before layout, because layout places the labels from
        // the constraints' current constants.
        view->updateConstraintsIfNeeded();
        view->layoutIfNeeded();
        return view;
    }
};

TEST_F(XNVoicemailTableHeaderViewTest, BaselinesAreScaledByTheKitFontsAndRoundedUp) {
    // Two sizes are needed: a constant that ignored the text size could match at one of them, but
    // not at both.
    for (const char* category : {UXContentSizeCategoryLarge, UXContentSizeCategoryAccessibilityExtraLarge}) {
        setCategory(category);
        auto header = loaded(XNVoicemailTableHeaderView::init());
        // Rounding comes after scaling, so a value of 27 that scales to 29.7 must come out as 30.
        auto up = [](const UXFontRef& font, double value) { return std::ceil(font->_scaledValueForValue(value)); };
        // The three distances scale by three different kit fonts, so each one is compared with its
        // own font's result.
        EXPECT_EQ(header->titleLabelFirstBaselineLayoutConstraint->constant(), up(KJFonts::shortEmphasizedBodyFont(), 27));
        EXPECT_EQ(header->messageLabelFirstBaselineLayoutConstraint->constant(), up(KJFonts::shortSubheadlineFont(), 20));
        EXPECT_EQ(header->messageLabelLastBaselineLayoutConstraint->constant(), up(KJFonts::shortBodyFont(), 13));
        EXPECT_EQ(header->titleLabelLastBaselineLayoutConstraintConstant(),
                  header->messageLabelFirstBaselineLayoutConstraintConstant());
        EXPECT_FALSE(header->titleLabelLastBaselineLayoutConstraint) << "the message holds that spacing";
        for (const auto& inset : {header->titleLabelLeadingLayoutConstraint, header->titleLabelTrailingLayoutConstraint,
                                  header->messageLabelLeadingLayoutConstraint, header->messageLabelTrailingLayoutConstraint}) {
            // A minimum inset just below the required priority: the labels may sit further in, and
            // a view narrower than the two insets together, 32 points, breaks them without a
            // conflict.
            EXPECT_EQ(inset->constant(), 16);
            EXPECT_EQ(inset->priority(), 999);
            EXPECT_EQ(inset->relation(), UXLayoutRelation::GreaterThanOrEqual);
        }
        // The 320 points of the frame less an inset of 16 on each side leave 288 for wrapping.
        EXPECT_EQ(header->titleLabel->preferredMaxLayoutWidth(), 288);
        EXPECT_EQ(header->messageLabel->preferredMaxLayoutWidth(), 288);
        EXPECT_EQ(header->titleLabel->numberOfLines(), 1) << "the base title stays on one line";
        // Zero lines means no limit, so the message wraps as far as it needs.
        EXPECT_EQ(header->messageLabel->numberOfLines(), 0);
        EXPECT_EQ(header->backgroundColor()->alpha(), 0.6);
    }
    // The loop ends on the accessibility size, so this is the larger constant, and a header made
    // under Large has to give less.
    auto small = XNVoicemailTableHeaderView::init()->titleLabelFirstBaselineLayoutConstraintConstant();
    setCategory(UXContentSizeCategoryLarge);
    EXPECT_GT(small, XNVoicemailTableHeaderView::init()->titleLabelFirstBaselineLayoutConstraintConstant());
    EXPECT_THROW(XNVoicemailTableHeaderView::initWithCoder(), KQException);

    auto transcription = loaded(XNVoicemailTranscriptionUnavailableView::init());
    EXPECT_EQ(transcription->titleLabel->text(), "Transcription Unavailable");
    EXPECT_EQ(transcription->messageLabel->text(), "Transcription needs speech recognition that works on the device.");
}

TEST_F(XNVoicemailTableHeaderViewTest, TheConnectionHeaderHasTwoHeightsAndHidingAHiddenButtonDoesNothing) {
    auto header = loaded(XNVoicemailConnectionUnavailableView::init());
    auto titleFont = header->titleLabel->font();
    // Unlike the base header's distances, these are scaled by the font the title label really
    // uses.
    auto up = [&](double value) { return std::ceil(titleFont->_scaledValueForValue(value)); };
    EXPECT_EQ(header->titleLabel->text(), "Voicemail is currently unavailable.");
    EXPECT_EQ(header->titleLabel->numberOfLines(), 0) << "a long title wraps";
    EXPECT_EQ(header->button->titleForState(UXControlState::Normal), "Call Voicemail");
    EXPECT_TRUE(header->messageLabel->isHidden());
    // Hiding a label does not take it out of the layout, so its constraints have to be inactive
    // too or the empty message would still claim space.
    for (const auto& off : {header->messageLabelCenterXAnchorLayoutConstraint, header->messageLabelLeadingLayoutConstraint,
                            header->messageLabelTrailingLayoutConstraint, header->messageLabelFirstBaselineLayoutConstraint,
                            header->messageLabelLastBaselineLayoutConstraint})
        EXPECT_FALSE(off->isActive());

    // Both bottom constraints exist in both states and only their priorities swap: the one at 999
    // sets the height and the one at 1 yields. Shown, the button's last baseline decides; hidden,
    // the title's does.
    struct State {
        bool hidden;
        double titleFirst;
        float titleLastPriority, buttonLastPriority;
    };
    // With the button shown, the title starts where the base header puts it, so the expected value
    // is read from a base header made under the same category.
    const State shown{false, XNVoicemailTableHeaderView::init()->titleLabelFirstBaselineLayoutConstraintConstant(), 1, 999};
    const State hidden{true, up(36), 999, 1};
    auto expectState = [&](const State& s) {
        EXPECT_EQ(header->isButtonHidden(), s.hidden);
        EXPECT_EQ(header->titleLabelFirstBaselineLayoutConstraint->constant(), s.titleFirst) << s.hidden;
        EXPECT_EQ(header->titleLabelLastBaselineLayoutConstraint->priority(), s.titleLastPriority) << s.hidden;
        EXPECT_EQ(header->buttonTitleLabelLastBaselineLayoutConstraint->priority(), s.buttonLastPriority) << s.hidden;
    };
    expectState(shown);
    EXPECT_EQ(header->titleLabelLastBaselineLayoutConstraint->constant(), up(24));
    EXPECT_EQ(header->buttonTitleLabelFirstBaselineLayoutConstraint->constant(), up(24));
    EXPECT_EQ(header->buttonTitleLabelLastBaselineLayoutConstraint->constant(), up(13));

    int completions = 0;
    // The records may already hold earlier animations, so new ones are counted from here.
    size_t animations = UXAnimationTesting::records().size();
    header->setButtonHiddenAnimatedCompletion(true, true, [&](bool) { ++completions; });
    // One second outlasts the 0.3 second animation, so its completion has run by the time it is
    // counted.
    advance(1);
    expectState(hidden);
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(UXAnimationTesting::records().size(), animations + 1);
    EXPECT_EQ(UXAnimationTesting::records().back().duration, 0.3);

    // A repeated request is dropped whole, completion included, so a caller must not put work
    // there that has to happen in either case.
    header->setButtonHiddenAnimatedCompletion(true, true, [&](bool) { ++completions; });
    advance(1);
    EXPECT_EQ(completions, 1) << "already hidden: no completion";
    EXPECT_EQ(UXAnimationTesting::records().size(), animations + 1) << "and no animation";
    header->setButtonHidden(false);
    expectState(shown);
}

TEST_F(XNVoicemailTableHeaderViewTest, TheMailboxRowGivesWayToItsCount) {
    auto cell = XNVoicemailMailboxTableViewCell::initWithStyleReuseIdentifier(
        UXTableViewCellStyle::Default, XNVoicemailMailboxTableViewCell::reuseIdentifier());
    EXPECT_EQ(XNVoicemailMailboxTableViewCell::reuseIdentifier(), "XNVoicemailMailboxTableViewCellReuseIdentifier");
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);
    // The inset is 34 at the smallest and at a very large text size alike, and the separator
    // starts at the same distance as the title.
    for (const char* category : {UXContentSizeCategoryExtraSmall, UXContentSizeCategoryAccessibilityExtraLarge}) {
        EXPECT_EQ(XNVoicemailMailboxTableViewCell::titleLabelLeadingAnchorLayoutConstraintConstantForContentCategorySize(category), 34);
        EXPECT_EQ(XNVoicemailMailboxTableViewCell::separatorInsetForContentSizeCategory(category), (UXEdgeInsets{0, 34, 0, 0}));
    }
    EXPECT_EQ(cell->separatorInset(), (UXEdgeInsets{0, 34, 0, 0}));
    // The lower resistance is the one compressed first: at 750 against 1000 the name is cut before
    // the count loses width.
    EXPECT_EQ(cell->titleLabel()->contentCompressionResistancePriorityForAxis(0), 750);
    EXPECT_EQ(cell->subtitleLabel()->contentCompressionResistancePriorityForAxis(0), 1000);
    // The stack view is the root itself, so the row's margins have to be set on the stack view, as
    // the margin check below confirms.
    ASSERT_EQ(cell->rootView(), cell->stackView());
    EXPECT_EQ(cell->stackView()->arrangedSubviews(),
              (std::vector<std::shared_ptr<UXView>>{cell->titleLabel(), cell->subtitleLabel()}));
    EXPECT_TRUE(cell->stackView()->isLayoutMarginsRelativeArrangement());
    EXPECT_EQ(cell->stackView()->directionalLayoutMargins(), cell->rootViewLayoutMargins());
    EXPECT_TRUE(cell->subtitleLabel()->textColor()->isEqual(*UXColor::systemGrayColor()));
}

// Laid out, the name starts at the leading margin and the count ends at the trailing one; a long name
// is the one that gives way, and a row without a count gives its name all the room.
TEST_F(XNVoicemailTableHeaderViewTest, TheMailboxRowPlacesItsNameAndCountSideBySide) {
    auto cell = XNVoicemailMailboxTableViewCell::initWithStyleReuseIdentifier(
        UXTableViewCellStyle::Default, XNVoicemailMailboxTableViewCell::reuseIdentifier());
    cell->setFrame({0, 0, 375, 44});
    const auto margins = cell->stackView()->directionalLayoutMargins();
    // The row shows its chevron: the texts end that far before it.
    const double trailing = std::max(margins.trailing, XNVoicemailMailboxTableViewCell::kTextToAccessorySpacing);
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);
    // One name of ordinary length and one of 200 wide letters, which cannot fit in 375 points.
    for (const std::string& name : std::vector<std::string>{"Deleted Messages", std::string(200, 'W')}) {
        SCOPED_TRACE(name.size());
        cell->titleLabel()->setText(name);
        cell->subtitleLabel()->setText("12");
        // New texts leave the old frames in place until a layout pass, so the row is laid out
        // again before they are read.
        cell->layoutSubviews();
        const GRRect title = cell->titleLabel()->frame(), count = cell->subtitleLabel()->frame();
        const double width = cell->stackView()->bounds().width();
        EXPECT_EQ(title.x(), margins.leading);
        EXPECT_GT(title.height(), 0);
        EXPECT_DOUBLE_EQ(count.maxX(), width - trailing);
        // The count keeps its natural width even beside the long name.
        EXPECT_DOUBLE_EQ(count.width(), cell->subtitleLabel()->sizeThatFits({width, 44}).width);
        // The small tolerance absorbs floating point rounding where the name ends exactly at the
        // gap before the count.
        EXPECT_LE(title.maxX() + cell->stackView()->spacing(), count.x() + 1e-9);
    }
    // The title still holds the 200 letters here, so it needs all the room that the empty count
    // and the spacing give up.
    cell->subtitleLabel()->setText("");
    cell->layoutSubviews();
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().maxX(), cell->stackView()->bounds().width() - trailing);
}

}  // namespace
