// Visual formats, relative date labels, the constraint-data containers and
// the table's editing and margin data.

#include <gtest/gtest.h>

#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/LYContainerViews.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXDateLabel.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXTableView.h"

namespace {

class UXConstraintDataViewsTests : public KQTestEnvironment {};

TEST_F(UXConstraintDataViewsTests, VisualFormatsGiveOneConstraintPerGapOrNone) {
    auto parent = UXView::initWithFrame({0, 0, 100, 20});
    auto a = UXView::initWithFrame({}), b = UXView::initWithFrame({}), c = UXView::initWithFrame({});
    for (auto& view : {a, b, c}) parent->addSubview(view);
    std::map<std::string, std::shared_ptr<UXView>> views{{"A", a}, {"B", b}, {"C", c}};
    std::map<std::string, double> metrics{{"Gap", 4}};

    auto made = UXLayoutConstraint::constraintsWithVisualFormat("[A]-Gap@1000-[B]->=Gap@500-[C]", metrics, views);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->firstAnchor().item(), b);
    EXPECT_EQ(made[0]->firstAnchor().attribute(), UXLayoutAttribute::Leading);
    EXPECT_EQ(made[0]->secondAnchor()->item(), a);
    EXPECT_EQ(made[0]->secondAnchor()->attribute(), UXLayoutAttribute::Trailing);
    EXPECT_EQ(made[0]->constant(), 4);
    EXPECT_EQ(made[1]->relation(), UXLayoutRelation::GreaterThanOrEqual);
    EXPECT_EQ(made[1]->priority(), 500);
    for (auto& constraint : made) EXPECT_FALSE(constraint->isActive());

    auto edges = UXLayoutConstraint::constraintsWithVisualFormat("V:|-[A][B]-12-|", metrics, views);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0]->secondAnchor()->item(), parent);
    EXPECT_EQ(edges[0]->firstAnchor().attribute(), UXLayoutAttribute::Top);
    EXPECT_EQ(edges[0]->constant(), 8);
    EXPECT_EQ(edges[1]->constant(), 0);
    EXPECT_EQ(edges[2]->firstAnchor().item(), parent);
    EXPECT_EQ(edges[2]->constant(), 12);

    for (const char* bad : {"[A]-Nope-[B]", "[A]-4-[D]", "[A]-4", "A-4-[B]", "[A]-4@2000-[B]", "[A]-|-[B]", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(UXLayoutConstraint::constraintsWithVisualFormat(bad, metrics, views).empty());
    }
}

TEST_F(UXConstraintDataViewsTests, DateLabelsWordDatesRelativeToNow) {
    KQIntlTesting::setCurrentLocaleIdentifier("en_US");
    const KQDate now = KQDate::dateWithTimeIntervalSince1970(1798470000);  // Monday 28 Dec 2026, 10:00 in New York
    const char* zone = "America/New_York";
    struct Case {
        double hoursBefore;
        std::string text;
    } cases[] = {{1, "9:00\u202fAM"}, {10, "12:00\u202fAM"}, {11, "Yesterday"}, {34, "Yesterday"}, {35, "Saturday"},
                 {24 * 6, "Tuesday"}, {24 * 8, "12/20/2026"}, {-48, "12/30/2026"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.hoursBefore);
        KQDate date(now.timeIntervalSinceReferenceDate() - test.hoursBefore * 3600);
        EXPECT_EQ(UXDateLabel::relativeTextForDate(date, now, zone), test.text);
    }
    auto label = UXDateLabel::initWithFrame({});
    label->setDate(now);
    EXPECT_EQ(label->date(), now);
    EXPECT_TRUE(label->text());
    label->setDate(std::nullopt);
    EXPECT_FALSE(label->text());
}

TEST_F(UXConstraintDataViewsTests, GridColumnsAreInsertedReplacedAndRemoved) {
    auto title = UXView::initWithFrame({}), subtitle = UXView::initWithFrame({}), avatar = UXView::initWithFrame({});
    auto grid = LYContainerGridView::initWithArrangedSubviewRows({{title}, {subtitle}});
    EXPECT_EQ(grid->numberOfColumns(), 1u);
    grid->insertColumnAtIndexWithArrangedSubviews(0, {avatar, avatar});
    EXPECT_EQ(grid->numberOfColumns(), 2u);
    EXPECT_EQ(grid->viewAtColumnRow(0, 1), avatar);
    EXPECT_EQ(grid->viewAtColumnRow(1, 0), title);
    grid->setColumnHidden(0, true);
    grid->setMaximumLayoutSizeForView({37, 37}, *avatar);

    auto other = UXView::initWithFrame({});
    grid->replaceArrangedSubviewWithView(avatar, other);
    EXPECT_EQ(grid->viewAtColumnRow(0, 0), other);
    EXPECT_EQ(grid->viewAtColumnRow(0, 1), other);
    EXPECT_FALSE(avatar->superview());
    EXPECT_FALSE(grid->layoutSizeForView(*avatar).maximum);
    EXPECT_TRUE(grid->isColumnHidden(0));

    grid->removeColumnAtIndex(0);
    EXPECT_EQ(grid->numberOfColumns(), 1u);
    EXPECT_FALSE(grid->isColumnHidden(0));
    EXPECT_FALSE(other->superview());
    EXPECT_EQ(title->superview(), grid);
    grid->removeColumnAtIndex(5);
    EXPECT_EQ(grid->viewAtColumnRow(0, 0), title);
}

TEST_F(UXConstraintDataViewsTests, StacksForgetViewsRemovedFromThem) {
    auto a = UXView::initWithFrame({}), b = UXView::initWithFrame({});
    auto stack = UXStackView::initWithArrangedSubviews({a});
    stack->insertArrangedSubviewAtIndex(b, 0);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UXView>>{b, a}));
    b->removeFromSuperview();
    EXPECT_EQ(stack->arrangedSubviews(), std::vector<std::shared_ptr<UXView>>{a});
    auto container = LYContainerStackView::initWithArrangedSubviews({a, b});
    a->removeFromSuperview();
    EXPECT_EQ(container->arrangedSubviews(), std::vector<std::shared_ptr<UXView>>{b});
}

// A view whose content is a fixed size, with its first baseline that far below its top (15: a 16-point line's).
struct Content : UXView {
    GRSize size;
    double baseline = 15;
    static std::shared_ptr<Content> sized(GRSize size)
    {
        auto made = std::make_shared<Content>();
        made->_initWithFrame({});
        made->size = size;
        return made;
    }
    std::optional<GRSize> _layoutContentSize() const override { return size; }
    Baselines _baselinesBelowTopAtHeight(double height) const override { return {baseline, height}; }
};

// Views 8, 16 and 24 wide and 19 tall (the second hidden, the third the least hugging) in a row 100
// wide and 40 tall with gaps of 4.
TEST_F(UXConstraintDataViewsTests, HorizontalStacksPlaceTheirViewsAlongTheRow) {
    struct Case {
        const char* name;
        UXStackViewDistribution distribution;
        UXStackViewAlignment alignment;
        double width;
        std::vector<GRRect> frames;  // of the first, second (hidden) and third views
    };
    const Case cases[] = {
        {"fill stretches the view that hugs least", UXStackViewDistribution::Fill, UXStackViewAlignment::Center, 100,
         {{0, 10.5, 8, 19}, {}, {12, 10.5, 88, 19}}},
        {"equal widths, full height", UXStackViewDistribution::FillEqually, UXStackViewAlignment::Fill, 100,
         {{0, 0, 48, 40}, {}, {52, 0, 48, 40}}},
        {"too narrow: each shrinks in proportion, at the top", UXStackViewDistribution::FillProportionally,
         UXStackViewAlignment::Leading, 20, {{0, 0, 4, 19}, {}, {8, 0, 12, 19}}},
    };
    for (const auto& c : cases) {
        auto a = Content::sized({8, 19}), hidden = Content::sized({16, 19}), b = Content::sized({24, 19});
        hidden->setHidden(true);
        b->setContentHuggingPriorityForAxis(200, 0);
        auto stack = UXStackView::initWithArrangedSubviews({a, hidden, b});
        stack->setAxis(UXLayoutConstraintAxis::Horizontal);
        stack->setSpacing(4);
        stack->setDistribution(c.distribution);
        stack->setAlignment(c.alignment);
        stack->setFrame({0, 0, c.width, 40});
        stack->layoutIfNeeded();
        EXPECT_EQ(a->frame(), c.frames[0]) << c.name;
        EXPECT_EQ(hidden->frame(), c.frames[1]) << c.name;
        EXPECT_EQ(b->frame(), c.frames[2]) << c.name;
    }
}

// A column 100 high of a view 19 high (its text's baseline 15 down), a plain spacer and another view 19
// high, 4 apart: the room left below the views goes to the view that hugs least, so the last one ends at
// the bottom; a stack among them hugs as hard as its loosest view.
TEST_F(UXConstraintDataViewsTests, VerticalStacksGiveTheRoomLeftToTheViewThatHugsLeast) {
    struct Case {
        const char* name;
        float spacerHugging;
        bool nested;                  // the last view is a column of its own, holding a view that hugs at 750
        bool baselineRelative;
        std::vector<double> heights;  // of the three
        double own;                   // the stack's own height
    };
    const Case cases[] = {
        {"the spacer hugs least: the views after it go to the bottom", 200, false, false, {19, 54, 19}, 46},
        {"equal hugging: the first of them", 250, false, false, {19 + 54, 0, 19}, 46},
        {"a column inside hugs as its own view does, not as a plain view", 300, true, false, {19, 54, 19}, 46},
        // The spacer, without text, is spaced from its top: 23 down; the last view's baseline 4 below its bottom.
        {"baseline-relative: the spacer still pushes the views after it", 200, false, true, {19, 69, 19}, 31},
        // Its last baseline is its bottom: as it grows, the views after it move as much.
        {"baseline-relative: a view with text that hugs least takes the room", 250, false, true, {19 + 69, 0, 19}, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = Content::sized({8, 19});
        auto spacer = UXView::initWithFrame({});
        a->setContentHuggingPriorityForAxis(250, 1);
        spacer->setContentHuggingPriorityForAxis(c.spacerHugging, 1);
        std::shared_ptr<UXView> last = Content::sized({24, 19});
        last->setContentHuggingPriorityForAxis(250, 1);
        if (c.nested) {
            last->setContentHuggingPriorityForAxis(750, 1);
            auto inner = UXStackView::initWithArrangedSubviews({last});
            inner->setAxis(UXLayoutConstraintAxis::Vertical);
            a->setContentHuggingPriorityForAxis(751, 1);
            last = inner;  // its own hugging stays the default
        }
        auto stack = UXStackView::initWithArrangedSubviews({a, spacer, last});
        stack->setAxis(UXLayoutConstraintAxis::Vertical);
        stack->setSpacing(4);
        stack->setBaselineRelativeArrangement(c.baselineRelative);
        stack->setFrame({0, 0, 50, 100});
        stack->layoutIfNeeded();
        const std::vector<double> heights{a->frame().height(), spacer->frame().height(), last->frame().height()};
        for (size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(heights[i], c.heights[i], 1e-9) << i;
        EXPECT_NEAR(last->frame().maxY(), 100, 1e-9) << "the last view ends at the bottom";
        EXPECT_GE(spacer->frame().minY(), a->frame().maxY()) << "the spacer lies below the first view";
        // Its own size is still its views', and a shorter stack gives less.
        EXPECT_EQ(stack->sizeThatFits({50, 0}).height, c.own);
        stack->setFrame({0, 0, 50, 80});
        stack->layoutIfNeeded();
        EXPECT_NEAR(last->frame().maxY(), 80, 1e-9) << "laid out again, shorter";
        EXPECT_EQ(stack->sizeThatFits({50, 0}).height, c.own);
    }
}

// A stack's own size is its shown views' along its axis with the gaps, and the largest across it, so
// a stack placed by its top and leading edge alone is as big as its content and no view in it is 0 high.
TEST_F(UXConstraintDataViewsTests, AStackIsAsLargeAsItsArrangedViews) {
    struct Case {
        const char* name;
        UXLayoutConstraintAxis axis;
        UXStackViewAlignment alignment;
        GRSize size;
    };
    const Case cases[] = {
        {"a column: the heights and gaps by the widest", UXLayoutConstraintAxis::Vertical, UXStackViewAlignment::Fill, {24, 19 + 4 + 30}},
        {"a row: the widths and gaps by the tallest", UXLayoutConstraintAxis::Horizontal, UXStackViewAlignment::Fill, {8 + 4 + 24, 30}},
        // The 19-high view's baseline at 15, the 30-high one's at 26: the first goes 11 down, to 30 in all.
        {"a row on one baseline: room above and below it", UXLayoutConstraintAxis::Horizontal, UXStackViewAlignment::FirstBaseline, {36, 30}},
    };
    for (const auto& c : cases) {
        auto parent = UXView::initWithFrame({0, 0, 320, 480});
        auto a = Content::sized({8, 19}), hidden = Content::sized({50, 50}), b = Content::sized({24, 30});
        b->baseline = 26;
        hidden->setHidden(true);
        auto stack = UXStackView::initWithArrangedSubviews({a, hidden, b});
        stack->setAxis(c.axis);
        stack->setSpacing(4);
        stack->setAlignment(c.alignment);
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        parent->addSubview(stack);
        UXLayoutConstraint::activateConstraints({stack->topAnchor().constraintEqualToAnchor(parent->topAnchor(), 10),
                                                 stack->leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor(), 20)});
        parent->layoutIfNeeded();
        EXPECT_EQ(stack->frame(), (GRRect{{20, 10}, c.size})) << c.name;
        EXPECT_GT(a->frame().height(), 0) << c.name;
        if (c.alignment == UXStackViewAlignment::FirstBaseline) {
            EXPECT_EQ(a->frame().y() + 15, b->frame().y() + 26) << c.name;
        }
    }
    // Wrapped text in a column is as tall as its lines at the column's width.
    auto parent = UXView::initWithFrame({0, 0, 100, 480});
    auto label = UXLabel::initWithFrame({});
    label->setNumberOfLines(0);
    label->setFont(UXFont::systemFontOfSize(16));
    label->setText("one two three four five six");
    auto column = UXStackView::initWithArrangedSubviews({label});
    column->setAxis(UXLayoutConstraintAxis::Vertical);
    column->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(column);
    UXLayoutConstraint::activateConstraints({column->topAnchor().constraintEqualToAnchor(parent->topAnchor()),
                                             column->leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                                             column->trailingAnchor().constraintEqualToAnchor(parent->trailingAnchor())});
    parent->layoutIfNeeded();
    EXPECT_EQ(column->frame().height(), label->sizeThatFits({100, 0}).height);
    EXPECT_GT(column->frame().height(), 19);
}

struct Rows : UXTableViewDataSource {
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 2; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override {
        return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
    }
};

TEST_F(UXConstraintDataViewsTests, TablesPassEditingToTheirCells) {
    auto rows = std::make_shared<Rows>();
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 400}, UXTableViewStyle::Plain);
    table->setDataSource(rows);
    auto first = table->cellForRowAtIndexPath({0, 0});
    table->setEditingAnimated(true, false);
    EXPECT_TRUE(first->isEditing());
    EXPECT_EQ(first->_tableView(), table);
    // A cell made while editing starts editing.
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isEditing());
    table->setEditingAnimated(false, false);
    EXPECT_FALSE(first->isEditing());
}

TEST_F(UXConstraintDataViewsTests, HigherContrastColoursDarkenOnlyWhileDarkerColoursAreOn) {
    auto view = UXView::initWithFrame({});
    auto grey = UXColor::systemGrayColor();
    EXPECT_EQ(view->accessibilityHigherContrastTintColorForColor(grey), grey);
    UXAccessibilityTesting::setDarkerSystemColorsEnabled(true);
    EXPECT_TRUE(UXAccessibility::isDarkerSystemColorsEnabled());
    auto darker = view->accessibilityHigherContrastTintColorForColor(grey);
    EXPECT_NEAR(darker->red(), grey->red() * 2 / 3, 1e-9);
    EXPECT_EQ(darker->alpha(), 1);
    UXAccessibilityTesting::setDarkerSystemColorsEnabled(false);
}

}  // namespace
