// The shared views: the health-records stack's list, spacing and layout, the
// loading row's one-way switch to a reason, the checkmark row's delegate.

#include <gtest/gtest.h>

#include "health/Views/QVSpinnerView.h"
#include "health/Views/QVHISpecContainerView.h"
#include "health/Views/TableView Cells/QVCheckmarkTableViewCell.h"
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"
#include "platform/core/KQException.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Views = std::vector<std::shared_ptr<UXView>>;

class QVSharedCellsTest : public KQTestEnvironment {
protected:
    static std::shared_ptr<UXView> view() { return UXView::initWithFrame({}); }
    // "first-attribute second-attribute constant" of each made constraint, naming views by their tags.
    static std::vector<std::string> describe(const std::vector<UXLayoutConstraintRef>& constraints) {
        std::vector<std::string> out;
        // A view with tag 0 reads as "c", which stands for the container, so tests have to tag
        // their own views first. An item that is not a view, or none at all, reads as "-".
        auto name = [](const std::shared_ptr<KQObject>& item) {
            auto v = std::dynamic_pointer_cast<UXView>(item);
            return v ? (v->tag() ? std::to_string(v->tag()) : std::string("c")) : std::string("-");
        };
        for (const auto& c : constraints) {
            // Attributes are written as their raw numbers. "3.3=2.4+10" says that the top (3) of
            // view 3 sits 10 points from the bottom (4) of view 2.
            std::string text = name(c->firstAnchor().item()) + "." + std::to_string(static_cast<int>(c->firstAnchor().attribute()));
            // A constraint without a second anchor, such as a fixed size, shows its first part
            // only.
            if (c->secondAnchor())
                text += "=" + name(c->secondAnchor()->item()) + "." + std::to_string(static_cast<int>(c->secondAnchor()->attribute()));
            // A constant of zero is left out, and the cast drops any fraction, so 10.5 would read
            // as "+10".
            if (c->constant() != 0) text += "+" + std::to_string(static_cast<int>(c->constant()));
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(QVSharedCellsTest, TheStacksListAppendsInsertsChecksItsIndexAndFollowsRemovals) {
    auto a = view(), b = view(), c = view();
    auto stack = QVHISpecContainerView::initWithArrangedSubviews({a, b, a});
    EXPECT_EQ(stack->arrangedSubviews(), (Views{a, b})) << "an arranged view is not added twice";
    // The list holds two views here, so 2 is the highest index allowed.
    stack->insertArrangedSubviewAtIndex(c, 2);
    EXPECT_EQ(stack->arrangedSubviews(), (Views{a, b, c})) << "at the count: appended";
    // One index below the range and one above it. The view c is already in the list and is taken
    // out before the check, so the count is 2, not 3, and index 3 is past the end.
    for (int64_t bad : {int64_t{-1}, int64_t{3}}) {
        try {
            stack->insertArrangedSubviewAtIndex(c, bad);
            // Reached only when nothing was thrown; FAIL then leaves the test at once.
            FAIL() << bad;
        } catch (const KQException& e) {
            EXPECT_EQ(e.name(), KQInternalInconsistencyException);
            EXPECT_EQ(e.reason(), "stackIndex out of bounds");
        }
        EXPECT_EQ(stack->arrangedSubviews(), (Views{a, b})) << "the view left the list first";
        // A refused insert leaves the stack usable: the same view goes in at the front right
        // afterwards.
        stack->insertArrangedSubviewAtIndex(c, 0);
        EXPECT_EQ(stack->arrangedSubviews(), (Views{c, a, b}));
        // Moves c back to the end, so the second bad index starts from the same a, b, c as the
        // first.
        stack->removeArrangedSubview(c);
        stack->addArrangedSubview(c);
    }
    // Leaving the container by any means un-arranges, and drops the spacing.
    stack->setCustomSpacingBeforeView(12, b);
    // Goes through the view's own call, not through the stack, so the stack has to notice by
    // itself that a subview left.
    b->removeFromSuperview();
    EXPECT_EQ(stack->arrangedSubviews(), (Views{a, c}));
    EXPECT_EQ(stack->customSpacingBeforeView(b), 0);
    auto other = view();
    auto stranger = view();
    other->addSubview(stranger);
    // The stranger was not arranged here, so removing it may not detach it from the superview it
    // really has.
    stack->removeArrangedSubview(stranger);
    EXPECT_EQ(stranger->superview(), other) << "a view of another superview is left alone";
    stack->setCustomSpacingBeforeView(9, stranger);
    EXPECT_EQ(stack->customSpacingBeforeView(stranger), 0) << "spacing only for arranged views";
}

TEST_F(QVSharedCellsTest, TheStackPinsVisibleViewsInOrderByTopsOrBaselines) {
    auto a = view(), b = view(), c = view();
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    auto stack = QVHISpecContainerView::initWithArrangedSubviews({a, b, c});
    stack->setCustomSpacingBeforeView(10, c);
    a->setHidden(true);
    // Hiding an arranged view is enough to ask for new constraints; nobody calls the stack for it.
    EXPECT_TRUE(stack->needsUpdateConstraints());
    // With a hidden, b is the first visible view and takes the container's top, while c is the
    // last and takes its bottom. Both take the leading and trailing edges, and c hangs 10 points
    // below b: 3 + 3 + 1 = 7 constraints, none of them for a.
    stack->updateConstraintsIfNeeded();
    // Top 3, bottom 4, leading 5, trailing 6, first baseline 12, last baseline 11.
    EXPECT_EQ(describe(stack->_subviewConstraints()),
              (std::vector<std::string>{"2.3=c.3", "2.5=c.5", "2.6=c.6", "3.4=c.4", "3.5=c.5", "3.6=c.6", "3.3=2.4+10"}));
    EXPECT_FALSE(stack->needsUpdateConstraints());

    // Keeps the old constraints, to check below that they are switched off. Left active, they
    // would compete with the new ones.
    auto previous = stack->_subviewConstraints();
    stack->setBaselineRelativeArrangement(true);
    EXPECT_FALSE(stack->needsUpdateConstraints()) << "takes effect at the next update";
    a->setHidden(false);
    // Called directly, so the constraints are rebuilt now, with the baseline setting and with a
    // visible again.
    stack->updateConstraints();
    for (const auto& old : previous) EXPECT_FALSE(old->isActive());
    auto now = describe(stack->_subviewConstraints());
    // Only the gaps between views change to baselines. The first view still meets the container
    // with its top.
    EXPECT_EQ(now.front(), "1.3=c.3");
    // Entries 0 to 2 belong to a, and 3 and 4 are b's leading and trailing edges. Entry 5 then
    // ties b's first baseline (12) to a's last baseline (11), with no custom spacing.
    EXPECT_EQ(now[5], "2.12=1.11");
    EXPECT_EQ(now.back(), "3.12=2.11+10");
}

TEST_F(QVSharedCellsTest, TheSpinnerRowSwitchesToItsReasonOnceForLife) {
    auto cell = QVSpinnerTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default,
                                                                     QVSpinnerTableViewCell::defaultReuseIdentifier());
    EXPECT_EQ(cell->reuseIdentifier(), "QVSpinnerTableViewCellIdentifier");
    // The row spins from the moment it is made, without a separate start.
    EXPECT_TRUE(cell->spinner()->isAnimating());
    // Both spinners draw grey spokes (the indicator's look comes from its style, not its tint).
    EXPECT_EQ(cell->spinner()->activityIndicatorViewStyle(), UXActivityIndicatorViewStyle::Gray);
    EXPECT_EQ(QVSpinnerView::init()->spinner()->activityIndicatorViewStyle(), UXActivityIndicatorViewStyle::Gray);
    EXPECT_FALSE(cell->waitingReason());
    EXPECT_FALSE(cell->waitingReasonLabel());
    auto container = cell->contentContainerView();
    auto centredOnContainer = [&] {
        // Reads the constraints afresh at each call, so one check serves before and after the
        // switch. Inactive ones are skipped, since a constraint that was only switched off no
        // longer centres anything.
        for (const auto& c : cell->spinner()->constraints())
            if (c->isActive() && c->firstAnchor().attribute() == UXLayoutAttribute::CenterX) return true;
        return false;
    };
    EXPECT_TRUE(centredOnContainer());

    // The first reason makes the label, which did not exist before, and moves the spinner from the
    // centre.
    cell->setWaitingReason("Loading");
    auto label = cell->waitingReasonLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(cell->waitingReason(), "Loading");
    EXPECT_FALSE(centredOnContainer()) << "text left, spinner right";
    cell->setWaitingReason("Still loading");
    // A second reason changes the text of the same label. A new label each time would pile up in
    // the row.
    EXPECT_EQ(cell->waitingReasonLabel(), label);
    EXPECT_EQ(cell->waitingReason(), "Still loading");

    // Stopped by hand first, so that the check after the reuse shows the row starting it again.
    cell->spinner()->stopAnimating();
    cell->prepareForReuse();
    EXPECT_TRUE(cell->spinner()->isAnimating());
    EXPECT_EQ(cell->waitingReasonLabel(), label) << "the layout stays across reuse";
}

struct CheckmarkDelegate : QVCheckmarkTableViewCellDelegate {
    // Keeps each reported value in order, so missing, extra and swapped calls all show up in one
    // comparison.
    std::vector<bool> values;
    void checkmarkCellValueChanged(QVCheckmarkTableViewCell&, bool value) override { values.push_back(value); }
};

TEST_F(QVSharedCellsTest, OnlyATapReachesTheCheckmarkDelegate) {
    auto cell = QVCheckmarkTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default,
                                                                       QVCheckmarkTableViewCell::reuseIdentifier());
    auto delegate = std::make_shared<CheckmarkDelegate>();
    cell->setDelegate(delegate);
    // Setting the state from code changes it silently. Telling the delegate as well could send it
    // its own change back.
    cell->setOn(true);
    EXPECT_TRUE(cell->isOn());
    EXPECT_TRUE(delegate->values.empty());
    // The row is on at this point, so the first tap reports false and the second true, and it ends
    // up on again.
    cell->button()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    cell->button()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(delegate->values, (std::vector<bool>{false, true}));
    EXPECT_TRUE(cell->isOn());
    cell->setDisplayText("Steps");
    EXPECT_EQ(cell->displayLabel()->text(), "Steps");
    // Each state draws its own artwork, not the missing-image cross.
    for (const char* name : {"checkmark_checked_telvar", "checkmark_unchecked_telvar"}) {
        auto image = UXImage::imageNamedInBundleScale(name, nullptr, 2);
        ASSERT_TRUE(image) << name;
        // A name without artwork can still give an image object, so the check for null above is
        // not enough.
        EXPECT_FALSE(image->isPlaceholder()) << name;
    }
    // Identical images for both states would leave a tap with nothing to see.
    EXPECT_NE(cell->button()->imageForState(UXControlState::Selected), cell->button()->imageForState(UXControlState::Normal));
}

TEST_F(QVSharedCellsTest, ALongCheckmarkTextNeverSqueezesTheButton) {
    auto cell = QVCheckmarkTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default,
                                                                       QVCheckmarkTableViewCell::reuseIdentifier());
    // 1000 is the required priority and axis 0 the horizontal one. The button may neither stretch
    // nor shrink, so the text has to give way.
    EXPECT_EQ(cell->button()->contentHuggingPriorityForAxis(0), 1000);
    EXPECT_EQ(cell->button()->contentCompressionResistancePriorityForAxis(0), 1000);
    cell->setFrame({0, 0, 200, 44});
    cell->setDisplayText("A display text far too long for the narrow row it sits in, twice over");
    // Lays the row out through the base view class, the way the toolkit reaches it.
    static_cast<UXView&>(*cell).layoutIfNeeded();
    // In a row of 200 points the long text would want all the room, yet the button keeps the full
    // width of its own content.
    EXPECT_DOUBLE_EQ(cell->button()->frame().width(), cell->button()->_layoutContentSize()->width);
}

}  // namespace

#include "health/Views/UXLabel+SizingAndPositioning.h"

namespace {

class LabelPlacementTest : public KQTestEnvironment {};

TEST_F(LabelPlacementTest, StrictFittingNeverLeavesALabelWiderThanTheWidth) {
    auto label = UXLabel::initWithFrame({5, 7, 0, 0});
    label->setText("A text far wider than thirty points");
    sizeToFitWidth(*label, 30);
    // The width passed to plain fitting is no hard limit, which is why the strict variant below
    // exists.
    EXPECT_GT(label->bounds().size.width, 30) << "plain fitting may be wider";
    // Fitting changes the size only. The bounds start at zero although the frame was made at 5, 7.
    EXPECT_EQ(label->bounds().origin, (GRPoint{0, 0}));
    // Strict fitting then cuts the width to 30 but keeps this height, so the text is not given
    // further lines.
    const double height = label->bounds().size.height;
    sizeToStrictlyFitWidth(*label, 30);
    EXPECT_EQ(label->bounds().size.width, 30);
    EXPECT_EQ(label->bounds().size.height, height);
    // The width acts as a cap, not a target: the label needs less than 1000 points and is not
    // stretched to it.
    sizeToStrictlyFitWidth(*label, 1000);
    EXPECT_LT(label->bounds().size.width, 1000) << "a narrower label keeps its own width";
}

TEST_F(LabelPlacementTest, MovingByBaselinePutsTheBaselineAtY) {
    auto label = UXLabel::initWithFrame({0, 0, 80, 20});
    label->setText("Steps");
    // The distance from the label's bottom edge up to the baseline, so 20 - offset is the distance
    // from its top down to it.
    const double offset = _baselineOffsetFromBottom(*label);
    moveToXBaselineOffset(*label, 12, 100);
    // With an offset of 5, for example, the baseline lies 15 points below the top, so the top goes
    // to 100 - 15 = 85. The size stays 80 by 20.
    EXPECT_EQ(label->frame(), (GRRect{12, 100 - (20 - offset), 80, 20}));
    // Checks the same result by the label's own baseline, independent of the offset helper used
    // above.
    EXPECT_DOUBLE_EQ(label->frame().y() + label->lastLineBaseline(), 100);
    auto other = UXView::initWithFrame({3, 4, 10, 10});
    // Takes over the other view's position but not its size of 10 by 10.
    moveToOriginOf(*label, *other);
    EXPECT_EQ(label->frame(), (GRRect{3, 4, 80, 20}));
}

}  // namespace

#include "health/Views/QVOverviewOnboardingSetupView.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJPathmateViews.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"

namespace {

// Fills in the pieces the card asks its subclass for, with fixed values, so that the layout and
// text scaling of the base card can be tested. A title of nullopt makes the card without a title.
class TestCard : public QVOverviewOnboardingSetupView {
    KQ_CLASS(TestCard, QVOverviewOnboardingSetupView)

public:
    static std::shared_ptr<TestCard> make(std::optional<std::string> title, std::string buttonTitle = "Set Up") {
        // Uses new because the constructor is protected, which make_shared could not reach.
        auto card = std::shared_ptr<TestCard>(new TestCard());
        // The texts have to be set before the next step: initialising the card builds its labels
        // from the overridden methods, which read these fields. The other way round, a titled card
        // would be built without its title.
        card->title_ = std::move(title);
        card->buttonTitle_ = std::move(buttonTitle);
        card->_initWithFrame({0, 0, 320, 400});
        return card;
    }
    std::shared_ptr<UXView> createHeroView() override { return UXView::initWithFrame({0, 0, 100, 80}); }
    std::optional<std::string> titleString() override { return title_; }
    std::string bodyString() override { return "Body"; }
    std::string buttonTitleString() override { return buttonTitle_; }

protected:
    TestCard() = default;

private:
    std::optional<std::string> title_;
    std::string buttonTitle_;
};

// Overrides none of the pieces, so building it runs into the base card's own versions.
class BaseCard : public QVOverviewOnboardingSetupView {
    KQ_CLASS(BaseCard, QVOverviewOnboardingSetupView)

public:
    static void make() {
        auto card = std::shared_ptr<BaseCard>(new BaseCard());
        // The throw is expected here. The constructor before it does not build the views yet.
        card->_initWithFrame({});
    }

protected:
    BaseCard() = default;
};

struct TapDelegate : QVOverviewOnboardingSetupViewDelegate {
    int taps = 0;
    void didTapOnboardingButton() override { ++taps; }
};

class OnboardingCardTest : public KQTestEnvironment {
protected:
    // Looks the font up at each call, so the result follows the text size of that moment. Expected
    // values therefore have to be worked out after a size change, not before.
    static double scaled(double v, const char* style) { return UXFont::preferredFontForTextStyle(style)->_scaledValueForValue(v); }
};

TEST_F(OnboardingCardTest, ACardWithoutTitleUsesTheScaledBodyGap) {
    auto card = TestCard::make(std::nullopt);
    // Without a title there is no label at all, not an empty one, and no gap that belongs to it.
    // The body then hangs from the image directly.
    EXPECT_FALSE(card->titleLabel());
    EXPECT_FALSE(card->imageBottomToTitleFirstBaseline());
    ASSERT_TRUE(card->imageBottomToBodyFirstBaseline());
    EXPECT_TRUE(card->imageBottomToBodyFirstBaseline()->isActive());
    EXPECT_EQ(card->imageBottomToBodyFirstBaseline()->constant(), scaled(34, UXFontTextStyleBody));
    EXPECT_EQ(card->bodyLastBaselineToButtonTop()->constant(), scaled(30, UXFontTextStyleBody));
    EXPECT_EQ(card->bodyLabel()->text(), "Body");
    EXPECT_EQ(card->onboardingButton()->titleForState(UXControlState::Normal), "Set Up");
    auto delegate = std::make_shared<TapDelegate>();
    card->setDelegate(delegate);
    card->onboardingButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(delegate->taps, 1);
}

TEST_F(OnboardingCardTest, ATextSizeChangeRescalesTheFourGapsAndASameSizeTraitChangeDoesNothing) {
    auto titled = TestCard::make("Title");
    auto untitled = TestCard::make(std::nullopt);
    ASSERT_TRUE(titled->titleLabel());
    // Measured at the starting text size, as the reference for both trait changes below.
    const double before = titled->imageBottomToTitleFirstBaseline()->constant();
    EXPECT_EQ(before, scaled(48, UXFontTextStyleTitle1));
    auto app = UXApplication::sharedApplication();
    const std::string previous = app->preferredContentSizeCategory();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    // The argument is the traits from before the change. Passing the present category says that
    // the size stayed the same, so the gap is kept although the app's size has moved on.
    titled->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = app->preferredContentSizeCategory()});
    EXPECT_EQ(titled->imageBottomToTitleFirstBaseline()->constant(), before) << "same category: nothing";
    // Now the earlier category is passed, which differs from the app's present one, and the gaps
    // are worked out again.
    titled->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
    untitled->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
    EXPECT_GT(titled->imageBottomToTitleFirstBaseline()->constant(), before);
    // The helper is asked again, so this is 48 scaled at the new size. A constant that had merely
    // grown would not match.
    EXPECT_EQ(titled->imageBottomToTitleFirstBaseline()->constant(), scaled(48, UXFontTextStyleTitle1));
    EXPECT_EQ(titled->titleLastBaselineToBodyFirstBaseline()->constant(), scaled(32, UXFontTextStyleTitle1));
    EXPECT_EQ(titled->bodyLastBaselineToButtonTop()->constant(), scaled(30, UXFontTextStyleBody));
    EXPECT_EQ(untitled->imageBottomToBodyFirstBaseline()->constant(), scaled(34, UXFontTextStyleBody));
    // The labels follow the text size by themselves, the title staying bold.
    EXPECT_EQ(untitled->bodyLabel()->font()->pointSize(), UXFont::pointSizeForTextStyle(UXFontTextStyleBody));
    EXPECT_EQ(titled->titleLabel()->font()->pointSize(), UXFont::pointSizeForTextStyle(UXFontTextStyleTitle1));
    // The mask keeps two bits and both have to be set. Any other traits of the font do not matter.
    EXPECT_EQ(titled->titleLabel()->font()->fontDescriptor().symbolicTraits & 0x8002u, 0x8002u);
}

// The kit's multi-line round-rect button in the health key colour: a title too long for one line takes more.
TEST_F(OnboardingCardTest, TheButtonIsTheKitsMultiLineRoundRectButtonInTheKeyColour) {
    auto shortTitle = TestCard::make(std::nullopt);
    auto longTitle = TestCard::make(std::nullopt, "Set up your health profile and the records you share with your care team");
    // The cast gives null for a button of another class, and the check below stops the test before
    // it is used.
    auto button = kq::as<XJRoundRectButton>(longTitle->onboardingButton());
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->fillColor());
    EXPECT_TRUE(button->fillColor()->isEqual(*XJHealthKeyColor()));
    // The frames mean nothing until both cards are laid out, and both are needed for the
    // comparison.
    for (const auto& card : {shortTitle, longTitle}) card->layoutIfNeeded();
    const double oneLine = shortTitle->onboardingButton()->frame().height();
    EXPECT_GT(oneLine, 0);
    // Not twice the height: the padding above and below the text is there only once, so a second
    // line adds less than a full button.
    EXPECT_GT(longTitle->onboardingButton()->frame().height(), oneLine * 1.5) << "the long title wraps";
    // 320 - 64 leaves 256 points. The long title has to grow downwards, not push the button past
    // this width.
    EXPECT_EQ(longTitle->onboardingButton()->frame().width(), 320 - 4 * 16) << "inside the card's insets";
}

TEST_F(OnboardingCardTest, TheBaseCardMustBeOverridden) {
    EXPECT_THROW(BaseCard::make(), KQException);
}

}  // namespace

#include "health/Views/TableView Cells/QVBadgedTableViewCell.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"

namespace {

class BadgedCellTest : public KQTestEnvironment {
protected:
    std::shared_ptr<QVBadgedTableViewCell> cell = QVBadgedTableViewCell::initWithStyleReuseIdentifier(
        UXTableViewCellStyle::Default, QVBadgedTableViewCell::defaultReuseIdentifier());
    // Judged by the superview, since a badge that is not shown is taken out of the content view,
    // not just hidden.
    bool badgeShows() const { return cell->badgeView()->superview() == cell->contentView(); }
};

TEST_F(BadgedCellTest, TheToolkitsLayoutPassPlacesAShownBadgeBetweenTitleAndAccessory) {
    EXPECT_EQ(cell->badgeLabel()->contentCompressionResistancePriorityForAxis(0), 1000);
    cell->setFrame({0, 0, 320, 44});
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    cell->titleLabel()->setText("Records");
    cell->setBadge(XJBadge::badgeWithCount(3));
    // Only the toolkit's own entry, as a table reaches its rows.
    static_cast<UXView&>(*cell).layoutIfNeeded();
    // This constraint is made during layout, so it is there to be checked only after the pass
    // above.
    ASSERT_TRUE(cell->badgeViewToAccessoryViewConstraint());
    EXPECT_TRUE(cell->badgeViewToAccessoryViewConstraint()->isActive());
    // Both rectangles are converted to the cell's coordinates, because edges measured in different
    // views cannot be compared.
    auto badge = cell->badgeView()->convertRectToView(cell->badgeView()->bounds(), cell.get());
    auto title = cell->titleLabel()->convertRectToView(cell->titleLabel()->bounds(), cell.get());
    // A badge squeezed to nothing would pass both edge checks below, so its width is checked
    // first.
    EXPECT_GT(badge.width(), 0);
    EXPECT_GE(badge.minX(), title.maxX());
    // The right edge of the cell: the badge may not be pushed out of the row.
    EXPECT_LE(badge.maxX(), 320);
}

TEST_F(BadgedCellTest, AnEmptyBadgeRemovesItAndALaterOneReturnsWithFreshConstraints) {
    // The insets run top, leading, bottom, trailing: 16 points above and below, the kit's cell
    // padding at the sides.
    EXPECT_EQ(cell->contentView()->directionalLayoutMargins(),
              (UXView::DirectionalEdgeInsets{16, XJCellXPadding, 16, XJCellXPadding}));
    EXPECT_FALSE(badgeShows());
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    cell->setBadge(XJBadge::badgeWithCount(3));
    EXPECT_TRUE(badgeShows());
    EXPECT_EQ(cell->badgeLabel()->text(), "3");
    static_cast<UXView&>(*cell).layoutIfNeeded();
    // Kept so that it can be compared with the one made later. Holding on to it also means that a
    // new constraint cannot get the same address.
    auto first = cell->badgeViewToAccessoryViewConstraint();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->constant(), 20);

    // No badge and a zero badge both count as empty. In the second round the badge is already
    // gone, so taking it away twice has to work as well.
    for (XJBadgeRef gone : {XJBadgeRef{}, XJBadge::zeroBadge()}) {
        cell->setBadge(gone);
        EXPECT_FALSE(badgeShows());
        // The constraint goes out of use together with the badge; one end of it would otherwise
        // hang on a view outside the row.
        EXPECT_FALSE(first->isActive());
        // A layout pass without a badge has to run through as well.
        static_cast<UXView&>(*cell).layoutIfNeeded();
    }
    cell->setBadge(XJBadge::badgeWithCount(5));
    static_cast<UXView&>(*cell).layoutIfNeeded();
    auto second = cell->badgeViewToAccessoryViewConstraint();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "made again";
    EXPECT_TRUE(second->isActive());

    cell->prepareForReuse();
    EXPECT_FALSE(badgeShows());
    // After reuse there is still a badge object, with an empty text, so reading it here needs no
    // check for null.
    EXPECT_EQ(cell->badge()->stringValue(), "");
}

TEST_F(BadgedCellTest, WithoutAnyAccessoryTheBadgeKeepsToTheTrailingMargin) {
    cell->setBadge(XJBadge::badgeWithCount(1));
    static_cast<UXView&>(*cell).layoutIfNeeded();
    // There is nothing to tie the badge to without an accessory, so this constraint is not made.
    EXPECT_FALSE(cell->badgeViewToAccessoryViewConstraint());
    bool toMargin = false;
    // Looks for the constraint that holds the badge at the margin. Its priority of 250 is low, so
    // it yields to any stronger constraint on the badge.
    for (const auto& c : cell->badgeView()->constraints())
        if (c->isActive() && c->priority() == 250 && c->secondAnchor() && c->secondAnchor()->item() == cell->badgeView())
            toMargin = true;
    EXPECT_TRUE(toMargin);
    // An accessory view coming later gets the accessory constraint at the next update.
    cell->setBadge(XJBadge::zeroBadge());
    auto accessory = UXView::initWithFrame({});
    cell->setAccessoryView(accessory);
    // The accessory is already in place when this badge comes, so the layout below finds it and
    // can tie the badge to it.
    cell->setBadge(XJBadge::badgeWithCount(2));
    static_cast<UXView&>(*cell).layoutIfNeeded();
    ASSERT_TRUE(cell->badgeViewToAccessoryViewConstraint());
    // The constraint starts from the very view that was set, not from a built-in accessory.
    EXPECT_EQ(cell->badgeViewToAccessoryViewConstraint()->firstAnchor().item(), accessory);
}

TEST_F(BadgedCellTest, TheBadgeIsAPillInsetByTheScaledInsets) {
    // Fetched once, before the size changes, and used as a fixed yardstick: further down it still
    // gives the inset of the old text size.
    auto body = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    EXPECT_EQ(cell->badgeView()->edgeInsets().leading, body->_scaledValueForValue(6));
    auto app = UXApplication::sharedApplication();
    const std::string previous = app->preferredContentSizeCategory();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    // The present category passed as the earlier one means no change, so the insets stay as they
    // were.
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = app->preferredContentSizeCategory()});
    EXPECT_EQ(cell->badgeView()->edgeInsets().leading, body->_scaledValueForValue(6)) << "the same category";
    // With the really earlier category the insets are scaled anew and grow past the old value.
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
    EXPECT_GT(cell->badgeView()->edgeInsets().leading, body->_scaledValueForValue(6));
    cell->badgeView()->setFrame({0, 0, 30, 20});
    // The corner radius follows from the height at layout: half of 20 is 10, which rounds the
    // short sides fully.
    cell->badgeView()->layoutSubviews();
    EXPECT_EQ(cell->badgeView()->cornerRadius(), 10);
}

}  // namespace


namespace {

class SpinnerViewTest : public KQTestEnvironment {};

TEST_F(SpinnerViewTest, TheMessageIsInTheBoldTitle2Font) {
    auto view = QVSpinnerView::init();
    // The expected font is built from the same text style with the bold trait added. Size, style
    // and boldness are then compared one by one.
    auto expected = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(UXFontTextStyleTitle2, UXFontDescriptorTraitBold, 0);
    EXPECT_EQ(view->label()->font()->pointSize(), expected.pointSize);
    EXPECT_EQ(view->label()->font()->fontDescriptor().textStyle, UXFontTextStyleTitle2);
    EXPECT_TRUE(view->label()->font()->fontDescriptor().symbolicTraits & UXFontDescriptorTraitBold);
}

TEST_F(SpinnerViewTest, StartAndStopShowAndHideOnTheMainQueueFromAnyQueue) {
    auto view = QVSpinnerView::init();
    EXPECT_EQ(view->label()->text(), "Connecting…") << "no table installed: the key";
    EXPECT_FALSE(view->isAnimating());
    // Hidden beforehand, so that the start has to show the view again and not only set it
    // spinning.
    view->setHidden(true);
    // The block owns a copy of the pointer, so the view stays alive until it has run on the other
    // queue.
    KQQueue::global()->async([view] {
        view->startSpinner();
        view->setMessageWhileSpinning("Almost there");
    });
    // Waits for both steps: the block on the global queue, and the view's work that the block in
    // turn puts on the main queue.
    runUntilIdle();
    EXPECT_TRUE(view->isAnimating());
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->label()->text(), "Almost there");
    view->stopSpinner();
    EXPECT_TRUE(view->isAnimating()) << "queued, not done at once";
    runUntilIdle();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_TRUE(view->isHidden());

    // Watches the view without owning it. The start below is still queued when the last owner
    // goes, so that work has to cope with a view that is gone.
    std::weak_ptr<QVSpinnerView> weak = view;
    view->startSpinner();
    view.reset();
    runUntilIdle();
    EXPECT_FALSE(weak.lock()) << "a view gone by then is left alone";
}

}  // namespace

#include "health/Views/QVFooterViewWithLink.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/ui/UXApplicationTesting.h"

namespace {

// Exists only to show that the default identifier follows the class it is asked for.
class SubFooter : public QVFooterViewWithLink {
    KQ_CLASS(SubFooter, QVFooterViewWithLink)
};

class LinkFooterTest : public KQTestEnvironment {
protected:
    // The link has to be a valid URL, because the result of parsing it is dereferenced unchecked.
    static std::shared_ptr<QVFooterViewWithLink> footer(const std::string& link) {
        return QVFooterViewWithLink::initWithReuseIdentifierBodyTextLinkTextLink(
            QVFooterViewWithLink::defaultReuseIdentifier(), "Read é more", "here", *KQURL::URLWithString(link));
    }
};

TEST_F(LinkFooterTest, TheLinkIsTheLastWordsInTheKeyColour) {
    auto f = footer("zizazi://health");
    EXPECT_EQ(f->reuseIdentifier(), "QVFooterViewWithLink");
    EXPECT_EQ(QVFooterViewWithLink::defaultReuseIdentifier<SubFooter>(), "SubFooter");
    const auto& view = f->footerTextView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->superview(), f->contentView());
    EXPECT_EQ(view->attributedText()->string(), "Read é more here");
    // The body takes 11 units, 0 to 10, so the joining space stands at index 11 and the link
    // starts after it.
    EXPECT_FALSE(view->linkAtIndex(11)) << "the space before the link is body text";
    // Counted in UTF-8 bytes the link would start at 13, since é takes two bytes. The accented
    // letter in the body is there to tell the two ways of counting apart.
    auto link = view->linkAtIndex(12);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->second, (UXRange{12, 4})) << "UTF-16 units: the body and its space are 12 long";
    EXPECT_EQ(link->first.absoluteString(), "zizazi://health");
    EXPECT_TRUE(UXColorEqual(view->attributedText()->attributesAtIndex(12).foregroundColor, XJHealthKeyColor()));
    EXPECT_FALSE(view->isEditable());
    // With scrolling off, a text view takes its height from its text, which a footer needs to show
    // all of it.
    EXPECT_FALSE(view->isScrollEnabled());
    EXPECT_FALSE(view->isTextSelectionInteractionEnabled());
    EXPECT_TRUE(view->adjustsFontForContentSizeCategory());
}

TEST_F(LinkFooterTest, OnlyATapOnACompanionLinkOpensItAndOtherSchemesAreTheTextViewsOwn) {
    struct Case {
        const char* link;
        UXTextItemInteraction interaction;
        std::vector<std::string> sensitive;  // what the footer opened
        std::vector<std::string> byTextView;  // what the text view's own handling opened
    };
    // Each scheme comes once with a tap and once with the press that asks for actions. At most one
    // of the two lists may grow in a case, so a link is not opened twice.
    const Case cases[] = {
        {"zizazi://health", UXTextItemInteraction::InvokeDefaultAction, {"zizazi://health"}, {}},
        {"zizazi://health", UXTextItemInteraction::PresentActions, {}, {}},
        {"https://example.org/a", UXTextItemInteraction::InvokeDefaultAction, {}, {"https://example.org/a"}},
        {"https://example.org/a", UXTextItemInteraction::PresentActions, {}, {}},
    };
    // What was opened since `before`.
    auto since = [](const std::vector<std::string>& all, size_t before) {
        // The offset is cast because iterator arithmetic takes a signed number.
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    };
    for (const auto& c : cases) {
        auto f = footer(c.link);
        // Both records go on growing from case to case, so their lengths are noted first and only
        // what comes after counts.
        const size_t sensitive = KQSensitiveURLOpener::openedURLs().size();
        const size_t byTextView = UXApplicationTesting::openedURLs().size();
        // 12 is the first unit of the link, after the body and its space.
        f->footerTextView()->_interactWithLinkAtIndex(12, c.interaction);
        EXPECT_EQ(since(KQSensitiveURLOpener::openedURLs(), sensitive), c.sensitive) << c.link << static_cast<int>(c.interaction);
        EXPECT_EQ(since(UXApplicationTesting::openedURLs(), byTextView), c.byTextView) << c.link << static_cast<int>(c.interaction);
    }
}

}  // namespace

#include "health/Views/TableView Cells/QVSubtitleDateTableViewCell.h"

namespace {

class SubtitleDateCellTest : public KQTestEnvironment {};

TEST_F(SubtitleDateCellTest, TheBuiltInFontsAndTheBaselineGapFollowTheTextSize) {
    auto cell = QVSubtitleDateTableViewCell::initWithReuseIdentifier("Row");
    EXPECT_EQ(cell->style(), UXTableViewCellStyle::Subtitle);
    // Worked out afresh at each call, so the same helper gives the expected gap before and after
    // the change of text size.
    auto gap = [] { return UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->_scaledValueForValue(22); };
    EXPECT_TRUE(cell->baselineConstraint()->isActive());
    EXPECT_EQ(cell->baselineConstraint()->constant(), gap());
    // The cell's own labels take their sizes from the labels built into the subtitle style.
    EXPECT_EQ(cell->mainTextLabel()->font()->pointSize(), cell->textLabel()->font()->pointSize());
    EXPECT_EQ(cell->subtitleTextLabel()->font()->pointSize(), cell->detailTextLabel()->font()->pointSize());
    const double before = cell->baselineConstraint()->constant();

    auto app = UXApplication::sharedApplication();
    const std::string previous = app->preferredContentSizeCategory();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    // Names the category the app already has, so the cell sees no change and leaves the gap alone.
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = app->preferredContentSizeCategory()});
    EXPECT_EQ(cell->baselineConstraint()->constant(), before) << "the same category: nothing";
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
    EXPECT_GT(cell->baselineConstraint()->constant(), before);
    // The new gap is exactly 22 points scaled at the larger size, not just some bigger value.
    EXPECT_EQ(cell->baselineConstraint()->constant(), gap());
    // The fonts are replaced in the same step as the gap: body size for the date, subheadline for
    // the subtitle.
    EXPECT_EQ(cell->dateTextLabel()->font()->pointSize(), UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->pointSize());
    EXPECT_EQ(cell->subtitleTextLabel()->font()->pointSize(),
              UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline)->pointSize());
}

}  // namespace

#include "health/Views/QVVisualEffectView.h"

namespace {

class VisualEffectViewTest : public KQTestEnvironment {};

TEST_F(VisualEffectViewTest, TheTintLayerSitsInTheContentViewAndFollowsTheBounds) {
    auto view = QVVisualEffectView::ultraLightTintView();
    // The cast gives null for any effect other than a blur, which the next line catches before the
    // style is read.
    auto blur = std::dynamic_pointer_cast<UXBlurEffect>(view->effect());
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->style(), UXBlurEffectStyle::Light);
    EXPECT_TRUE(UXColorEqual(view->tintView()->backgroundColor(), UXColor::colorWithWhiteAlpha(1, 0.82)));
    // Subviews of a visual effect view belong in its content view; added to the effect view itself
    // they are not supported.
    EXPECT_EQ(view->tintView()->superview(), view->contentView());
    // The frame is set only after the tint layer was made, so the layer has to be resized at
    // layout. Otherwise it would leave part of the blur uncovered.
    view->setFrame({0, 0, 200, 60});
    view->layoutIfNeeded();
    EXPECT_EQ(view->tintView()->frame(), (GRRect{0, 0, 200, 60}));
}

}  // namespace
