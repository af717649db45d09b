// The workouts list's empty state: where its title, explanation and icon
// sit for the screen height, and the icon's gradient.

#include <gtest/gtest.h>

#include "fitness/tests/FitnessTestBundle.h"
#include "fitness/workouts/QYWorkoutsEmptyStateView.h"
#include "platform/fs/KQBundle.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Fixture that supplies the two texts of the empty state through a test bundle and fixes the
// screen size. The screen matters as much as the view's own frame, because the title's height is
// worked out from it. Tests read the constraints themselves, not the frames that result from them.
class WorkoutsEmptyStateTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"WORKOUT_EMPTY_STATE_TITLE", "No Workouts"},
                                                                                   {"WORKOUT_EMPTY_STATE_DETAIL", "Workouts you do appear here."}}}}));
    }
    void TearDown() override {
        // Clears the process-wide bundle so its strings do not reach later tests.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
};

// The active constraint on `view`'s `attribute`, as (second item, second attribute, constant).
struct Placement {
    // Null when the constraint has no second anchor, as with a fixed size. The attribute is then
    // NotAnAttribute.
    std::shared_ptr<KQObject> to;
    UXLayoutAttribute toAttribute;
    double constant;
};
// Searches the constraints listed on the view for one that is active and starts from this view and
// attribute. The first match wins, and no match gives nullopt. A constraint written the other way
// round, with the view as its second item, is not found, so the expected rows below must name the
// view first.
std::optional<Placement> placementOf(const std::shared_ptr<UXView>& view, UXLayoutAttribute attribute) {
    for (const auto& c : view->constraints())
        if (c->isActive() && c->firstAnchor().item() == view && c->firstAnchor().attribute() == attribute)
            return Placement{c->secondAnchor() ? c->secondAnchor()->item() : nullptr,
                             c->secondAnchor() ? c->secondAnchor()->attribute() : UXLayoutAttribute::NotAnAttribute, c->constant()};
    return std::nullopt;
}

TEST_F(WorkoutsEmptyStateTest, TitleSitsAtAShareOfTheScreenHeightWithTheIconAboveAndTheDetailBelow) {
    using A = UXLayoutAttribute;
    // The view is 600 high and the screen 667 on purpose. A share of the screen gives 0.45 * 667 =
    // 300.15, a share of the view would give 270, so the title row below tells them apart.
    auto view = QYWorkoutsEmptyStateView::initWithFrame({0, 0, 375, 600});
    const auto& title = view->titleLabel();
    const auto& detail = view->detailLabel();
    const auto& icon = view->gradientView();
    EXPECT_EQ(title->text(), "No Workouts");
    EXPECT_EQ(detail->text(), "Workouts you do appear here.");
    // Zero means no limit, so a long explanation wraps.
    EXPECT_EQ(detail->numberOfLines(), 0);
    EXPECT_EQ(view->titleBaselineConstraint()->firstAnchor().item(), title);
    struct Case {
        std::shared_ptr<UXView> view;
        A attribute;
        std::shared_ptr<KQObject> to;
        A toAttribute;
        double constant;
    };
    // The title anchors the rest. The detail's first baseline is 32 below the title's and the
    // icon's bottom edge 40 above it, so moving the title moves all three. The detail is 32
    // narrower than the view and centred, which leaves 16 points on each side: 375 - 32 = 343.
    const Case cases[] = {
        {title, A::LastBaseline, view, A::Top, 0.45 * 667},
        {title, A::CenterX, view, A::CenterX, 0},
        {detail, A::FirstBaseline, title, A::LastBaseline, 32},
        {detail, A::Width, view, A::Width, -32},
        {detail, A::CenterX, view, A::CenterX, 0},
        {icon, A::Bottom, title, A::LastBaseline, -40},
        {icon, A::CenterX, view, A::CenterX, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "attribute " << int64_t(c.attribute));
        auto placed = placementOf(c.view, c.attribute);
        // Must stop the test here, since the lines below read through the optional.
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->to, c.to);
        EXPECT_EQ(placed->toAttribute, c.toAttribute);
        EXPECT_DOUBLE_EQ(placed->constant, c.constant);
    }
    // The icon image lies inside the gradient view, which clips to its own bounds. That is why the
    // cases above place the gradient view and not the image.
    EXPECT_TRUE(icon->clipsToBounds());
    EXPECT_EQ(view->iconView()->superview(), icon);
}

// Tests the gradient view alone. The colours are compared as components out of 255 with an alpha
// of 1.
TEST_F(WorkoutsEmptyStateTest, TheGradientRunsTopToBottomBetweenTwoOpaqueGreens) {
    auto gradient = QYWorkoutColorsGradientView::initWithFrame({0, 0, 40, 50});
    const auto& layer = gradient->gradientLayer();
    ASSERT_EQ(layer->colors().size(), 2u);
    EXPECT_TRUE(layer->colors()[0]->isEqual(*UXColor::colorWithRedGreenBlueAlpha(193 / 255.0, 236 / 255.0, 52 / 255.0, 1)));
    EXPECT_TRUE(layer->colors()[1]->isEqual(*UXColor::colorWithRedGreenBlueAlpha(162 / 255.0, 252 / 255.0, 60 / 255.0, 1)));
    // Points are in unit coordinates of the layer: x stays at the middle, and y runs from the top
    // edge, 0, to the bottom edge, 1.
    EXPECT_EQ(layer->startPoint(), GRPoint(0.5, 0));
    EXPECT_EQ(layer->endPoint(), GRPoint(0.5, 1));
    // The view grows after it was made, from 40 by 50 to 80 by 90. The layer has to follow in the
    // layout pass, as a frame given once at creation would still be the old size.
    gradient->setFrame({0, 0, 80, 90});
    gradient->layoutIfNeeded();
    EXPECT_EQ(layer->frame(), GRRect(0, 0, 80, 90));
}

}  // namespace
