/*
 * Checks a constraint solver for views by setting up small view trees, running layout and
 * comparing the resulting frames with values worked out by hand. The fixture builds a window with
 * two stacked views, and the tests that need a screen, a safe area or rotation start from it; the
 * others lay out a free-standing parent view of fixed size, with no window. Each layout check
 * follows the same path: turn off autoresizing translation, activate constraints, call
 * layoutIfNeeded, then read frames, which are in the parent's coordinates. Tests that loop over a
 * table share one parent or build a new container for each row, and the rows on a shared parent
 * take their constraints down again at the end. Expected numbers depend on the metrics of the
 * system font and on the screen size in force when the window is made.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutFitting.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXViewController.h"

namespace {
// Changes the constraint it is given and hands the same one back, so a priority can be set inside
// a braced list of constraints, where a separate statement has no place. The priority has to be
// set before activation in the cases below, and the nesting of the calls sees to that.
UXLayoutConstraintRef withPriority(UXLayoutConstraintRef constraint, float priority)
{
    constraint->setPriority(priority);
    return constraint;
}
}  // namespace

// The members stay null until a test calls build(). Tests that make their own parent view skip it
// and must not touch them.
class UXLayoutConstraintTests : public KQTestEnvironment {
protected:
    // A window whose root view holds a top and a bottom view, stacked by constraints.
    void build()
    {
        window_ = UXWindow::init();
        controller_ = UXViewController::init();
        window_->setRootViewController(controller_);
        window_->makeKeyAndVisible();
        root_ = controller_->view();
        // The starting frames match none of the frames expected later, so a view that the layout
        // passed over would fail its comparison instead of agreeing by chance.
        top_ = UXView::initWithFrame({1, 2, 3, 4});
        bottom_ = UXView::initWithFrame({1, 2, 3, 4});
        root_->addSubview(top_);
        root_->addSubview(bottom_);
        // With translation left on, the frame and autoresizing mask would count as constraints of
        // their own and compete with the ones activated below.
        top_->setTranslatesAutoresizingMaskIntoConstraints(false);
        bottom_->setTranslatesAutoresizingMaskIntoConstraints(false);
        // This binds to the guide and not to the pointer returned by the call, so the guide has to
        // live on after that pointer is gone.
        const auto& safe = *root_->safeAreaLayoutGuide();
        // Kept in a member because tests change its constant or switch it off to open the split
        // between the two views. The other constraints are reached through no member.
        height_ = bottom_->heightAnchor().constraintEqualToConstant(300);
        // The vertical chain has one free quantity, the bottom view's height. The bottom view
        // hangs from the safe area's lower edge, so its top is that edge less the height, and the
        // top view stretches from the safe area's upper edge down to it. Without height_ the place
        // where the two views meet is undetermined.
        UXLayoutConstraint::activateConstraints({
            bottom_->leadingAnchor().constraintEqualToAnchor(safe.leadingAnchor()),
            bottom_->trailingAnchor().constraintEqualToAnchor(safe.trailingAnchor()),
            bottom_->bottomAnchor().constraintEqualToAnchor(safe.bottomAnchor()),
            top_->leadingAnchor().constraintEqualToAnchor(safe.leadingAnchor()),
            top_->trailingAnchor().constraintEqualToAnchor(safe.trailingAnchor()),
            top_->topAnchor().constraintEqualToAnchor(safe.topAnchor()),
            top_->bottomAnchor().constraintEqualToAnchor(bottom_->topAnchor()),
            height_,
        });
        window_->layoutIfNeeded();
    }

    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<UXViewController> controller_;
    std::shared_ptr<UXView> root_, top_, bottom_;
    UXLayoutConstraintRef height_;
};

// Takes the stack through three states: as built, with a new constant on an active constraint, and
// with one constraint traded for another. The layout has to start from the current constraints
// each time, not from the frames it left behind.
TEST_F(UXLayoutConstraintTests, AVerticalStackResolvesAgainstTheSafeAreaAndFollowsChanges)
{
    build();
    // The safe area runs from 20 to 667. With a height of 300 the bottom view starts at 667 - 300
    // = 367, which leaves the top view 367 - 20 = 347.
    EXPECT_EQ(root_->safeAreaLayoutGuide()->layoutFrame(), (GRRect{0, 20, 375, 647}));
    EXPECT_EQ(bottom_->frame(), (GRRect{0, 367, 375, 300}));
    EXPECT_EQ(top_->frame(), (GRRect{0, 20, 375, 347}));

    // The bottom view now starts at 667 - 200 = 467, so the top view grows to 467 - 20 = 447
    // though none of its own constraints changed.
    height_->setConstant(200);
    window_->layoutIfNeeded();
    EXPECT_EQ(top_->frame(), (GRRect{0, 20, 375, 447}));

    // Swapping the height rule: a fixed top height, the bottom takes the rest.
    height_->setActive(false);
    // The old height must be off before this one joins in: 50 and 200 cannot add up to the 647
    // points between the safe area's edges. With 50 alone the bottom view starts at 20 + 50 = 70
    // and is 667 - 70 = 597 tall.
    top_->heightAnchor().constraintEqualToConstant(50)->setActive(true);
    window_->layoutIfNeeded();
    EXPECT_EQ(top_->frame(), (GRRect{0, 20, 375, 50}));
    EXPECT_EQ(bottom_->frame(), (GRRect{0, 70, 375, 597}));
}

// A scroll view placed by its frame guide, its content pinned to its content guide: the layout places
// the scroll view, starts the content at (0, 0) and gives the content the size its constraints make.
TEST_F(UXLayoutConstraintTests, AScrollViewIsPlacedByItsFrameGuideAndSizedByItsContentGuide)
{
    build();
    auto scroll = UXScrollView::initWithFrame({});
    scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto content = UXView::initWithFrame({});
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    scroll->addSubview(content);
    top_->addSubview(scroll);
    // The two guides stand for different things. Constraints on the frame guide decide where the
    // scroll view sits in top_, while those on the content guide decide how much there is to
    // scroll and leave the scroll view's own frame alone.
    const auto& frame = *scroll->frameLayoutGuide();
    const auto& inside = *scroll->contentLayoutGuide();
    // The trailing offset is negative because x grows towards the trailing edge, so -10 pulls the
    // edge inwards. The content is tied to its guide on all four sides and has a width and height
    // of its own; the size therefore passes from the content to the guide, not the other way.
    UXLayoutConstraint::activateConstraints({
        frame.leadingAnchor().constraintEqualToAnchor(top_->leadingAnchor(), 10),
        frame.trailingAnchor().constraintEqualToAnchor(top_->trailingAnchor(), -10),
        frame.topAnchor().constraintEqualToAnchor(top_->topAnchor()),
        frame.heightAnchor().constraintEqualToConstant(100),
        content->leadingAnchor().constraintEqualToAnchor(inside.leadingAnchor()),
        content->topAnchor().constraintEqualToAnchor(inside.topAnchor()),
        content->trailingAnchor().constraintEqualToAnchor(inside.trailingAnchor()),
        content->bottomAnchor().constraintEqualToAnchor(inside.bottomAnchor()),
        content->widthAnchor().constraintEqualToConstant(700),
        content->heightAnchor().constraintEqualToConstant(100),
    });
    window_->layoutIfNeeded();
    // The width is 375 - 10 - 10 = 355. The y is 0 and not 20, since the frame is relative to
    // top_, which itself begins at 20. The content is 700 wide and so reaches past the scroll view
    // without stretching it.
    EXPECT_EQ(scroll->frame(), (GRRect{10, 0, 355, 100}));
    EXPECT_EQ(content->frame(), (GRRect{0, 0, 700, 100}));
    EXPECT_EQ(scroll->contentSize(), (GRSize{700, 100}));
}

// Covers insets on all sides of the window through a rotation, then a view whose constraints are
// of mixed strength and kind. The second part runs on the rotated window, so its root is 375 tall.
TEST_F(UXLayoutConstraintTests, TallScreensKeepCornersClearAndOnlyRequiredEqualitiesResolve)
{
    // The screen has to be configured before build(), because the window is created there and the
    // expected frames are those of a 375 by 812 window.
    UXScreenTesting::configureMainScreen({375, 812}, 3);
    build();
    EXPECT_EQ(window_->safeAreaInsets(), (UXEdgeInsets{44, 0, 34, 0}));
    EXPECT_EQ(bottom_->frame(), (GRRect{0, 812 - 34 - 300, 375, 300}));
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    // The rotation is animated, so the pending work is run to its end before the layout is forced
    // and the landscape insets are read.
    runUntilIdle();
    window_->layoutIfNeeded();
    EXPECT_EQ(window_->safeAreaInsets(), (UXEdgeInsets{0, 44, 21, 44}));
    // The view keeps its height of 300 and moves to y 375 - 21 - 300 = 54. Insets of 44 on both
    // sides start it at x 44 and leave a width of 812 - 88 = 724.
    EXPECT_EQ(bottom_->frame(), (GRRect{44, 375 - 21 - 300, 812 - 88, 300}));

    // A lone lower-priority width gives the width, an at-least bound on the leading edge its least value, a
    // multiplied equality half the root's height.
    auto free = UXView::initWithFrame({5, 6, 7, 8});
    root_->addSubview(free);
    free->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto weak = free->widthAnchor().constraintEqualToConstant(100);
    // Below the required level, yet no other constraint speaks about the width, so it is met in
    // full and the frame comes out 100 wide.
    weak->setPriority(750);
    UXLayoutConstraint::activateConstraints({
        weak,
        free->leadingAnchor().constraintGreaterThanOrEqualToAnchor(root_->leadingAnchor(), 3),
        free->heightAnchor().constraintEqualToAnchorMultiplier(root_->heightAnchor(), 0.5),
        free->topAnchor().constraintEqualToAnchor(root_->topAnchor(), 6),
    });
    window_->layoutIfNeeded();
    // The leading edge takes 3, the least value its bound permits, instead of the 5 it was created
    // with. The height is half of 375, that is 187.5, so fractions are kept and not rounded to
    // whole points.
    EXPECT_EQ(free->frame(), (GRRect{3, 6, 100, root_->bounds().height() / 2}));
    // The count takes in the optional width and the inequality as well as the three constraints
    // whose other end belongs to root_. Activation records them on the view that is their first
    // item here, and deactivation must clear them all.
    EXPECT_EQ(free->constraints().size(), 4u);
    UXLayoutConstraint::deactivateConstraints(free->constraints());
    EXPECT_TRUE(free->constraints().empty());
}

// Multiplied edges are measured from the root's origin, so a share of its right or bottom edge is
// the same as a share of its width or height.
TEST_F(UXLayoutConstraintTests, AnEdgeOrACentreMayBeAShareOfAnotherOnItsOwnAxis)
{
    build();
    // A row of marks at fractions of the root's width (the car's in-call buttons), and an at-most trailing
    // edge at half of it that cuts a view held from its leading edge.
    auto mark = UXView::initWithFrame({0, 0, 115, 130});
    auto cut = UXView::initWithFrame({0, 0, 1, 1});
    for (const auto& view : {mark, cut}) {
        root_->addSubview(view);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    // On a root of 375 by 667 the mark's centre lies at 93.75 across and 333.5 down, and taking
    // off half of 75 puts its origin at (56.25, 296). The cut view starts at 10 and may reach
    // 187.5 at most; having no content and no width, it stretches to that bound and is 177.5 wide.
    UXLayoutConstraint::activateConstraints({
        mark->centerXAnchor().constraintEqualToAnchorMultiplier(root_->rightAnchor(), 0.25),
        mark->centerYAnchor().constraintEqualToAnchorMultiplier(root_->bottomAnchor(), 0.5),
        mark->widthAnchor().constraintEqualToConstant(75),
        mark->heightAnchor().constraintEqualToConstant(75),
        cut->leadingAnchor().constraintEqualToAnchor(root_->leadingAnchor(), 10),
        cut->topAnchor().constraintEqualToAnchor(root_->topAnchor()),
        cut->heightAnchor().constraintEqualToConstant(10),
        UXLayoutConstraint::constraintWithAnchors(cut->trailingAnchor(), UXLayoutRelation::LessThanOrEqual,
                                                  root_->trailingAnchor(), 0.5, 0),
    });
    window_->layoutIfNeeded();
    const GRSize root = root_->bounds().size;
    EXPECT_EQ(mark->frame(), (GRRect{root.width / 4 - 37.5, root.height / 2 - 37.5, 75, 75}));
    EXPECT_EQ(cut->frame(), (GRRect{10, 0, root.width / 2 - 10, 10}));
}

// Three strengths meet on one height: a preferred value at 999, a required upper bound, and at the
// end a required height on the neighbour that settles the split by itself.
TEST_F(UXLayoutConstraintTests, ALowerPriorityHeightFillsWhatRequiredOnesLeaveWithinItsAtMostBound)
{
    build();
    // The top view's height is free now: a preferred height at 999, at most a quarter of the root's.
    height_->setActive(false);
    auto preferred = top_->heightAnchor().constraintEqualToConstant(44);
    // One step below required is enough for the bound to cut this height. At full strength the 400
    // of the second case would contradict the bound of a quarter.
    preferred->setPriority(999);
    UXLayoutConstraint::activateConstraints({
        preferred,
        UXLayoutConstraint::constraintWithAnchors(top_->heightAnchor(), UXLayoutRelation::LessThanOrEqual, root_->heightAnchor(), 0.25, 0),
    });
    struct Case {
        GRFloat preferred;
        GRFloat height;
    } cases[] = {{44, 44}, {400, 667 / 4.0}};
    // The same constraints stay active through the loop and just the constant changes. At 400 the
    // bound of 667 / 4 = 166.75 holds, so the bottom view begins at 186.75 and is 480.25 tall.
    for (const auto& c : cases) {
        preferred->setConstant(c.preferred);
        window_->layoutIfNeeded();
        EXPECT_EQ(top_->frame(), (GRRect{0, 20, 375, c.height})) << c.preferred;
        EXPECT_EQ(bottom_->frame(), (GRRect{0, 20 + c.height, 375, 647 - c.height})) << c.preferred;
    }

    // A required height wins over the preferred one.
    auto required = bottom_->heightAnchor().constraintEqualToConstant(600);
    required->setActive(true);
    window_->layoutIfNeeded();
    EXPECT_EQ(top_->frame(), (GRRect{0, 20, 375, 47}));
}

// Labels placed by their baselines, at the fonts' metrics: 16 points has a 15-point ascender and 19-point
// lines, 32 points a 30-point ascender and 38-point lines. A label not given a size takes its text's.
TEST_F(UXLayoutConstraintTests, BaselinesPlaceLabelsAtTheirTextsSizes)
{
    auto parent = UXView::initWithFrame({0, 0, 300, 200});
    // Adds the label to the parent before returning it, so the constraints made later join views
    // that already share a parent.
    auto label = [&](const char* text, double size) {
        auto made = UXLabel::initWithFrame({});
        made->setText(text);
        made->setFont(UXFont::systemFontOfSize(size));
        made->setTranslatesAutoresizingMaskIntoConstraints(false);
        parent->addSubview(made);
        return made;
    };
    struct Case {
        const char* name;
        // A function and not a ready list, because the labels are made afresh for each case and
        // their anchors do not exist when the table is written.
        std::function<std::vector<UXLayoutConstraintRef>(UXLabel& a, UXLabel& b)> constraints;
        GRRect a, b;  // a width or an x of -1: the label's own width, b just after a; b unplaced: zero
    };
    const Case cases[] = {
        {"first baseline to the top",
         [&](UXLabel& a, UXLabel&) {
             // The first baseline lies one ascender below the label's top: 40 - 30 = 10. The two
             // lines of 38 make the height 76. The second label has no constraints and is expected
             // to stay at the zero frame.
             return std::vector{a.firstBaselineAnchor().constraintEqualToAnchor(parent->topAnchor(), 40),
                                a.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor(), 10)};
         },
         {10, 10, -1, 76}, {}},
        {"first baseline to another label's first baseline",
         [&](UXLabel& a, UXLabel& b) {
             // The tops differ although the baselines agree: the large label's baseline is 30
             // below its top at 0, and the small label's ascender of 15 puts its top at 30 - 15 =
             // 15.
             return std::vector{a.topAnchor().constraintEqualToAnchor(parent->topAnchor()),
                                a.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                                b.firstBaselineAnchor().constraintEqualToAnchor(a.firstBaselineAnchor()),
                                b.leadingAnchor().constraintEqualToAnchor(a.trailingAnchor(), 8)};
         },
         {0, 0, -1, 76}, {-1, 15, -1, 19}},
        {"last baseline of two lines to the bottom, the other label's first baseline a system spacing below",
         [&](UXLabel& a, UXLabel& b) {
             // The parent is the first item here, so its bottom equals the baseline plus 120 and
             // the baseline lies at 200 - 120 = 80. The last baseline is 38 + 30 = 68 below the
             // label's top, hence 12. Two system spacings of 8 put the other baseline at 96, and
             // its top at 96 - 15 = 81.
             return std::vector{parent->bottomAnchor().constraintEqualToAnchor(a.lastBaselineAnchor(), 120),
                                a.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                                b.firstBaselineAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(a.lastBaselineAnchor(), 2),
                                b.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor())};
         },
         {0, 80 - 68, -1, 76}, {0, 96 - 15, -1, 19}},
        {"a given height centres the lines about the baseline",
         [&](UXLabel& a, UXLabel&) {
             // The text takes 76 of the 100 points and the spare 24 are split evenly, so the first
             // baseline is 12 + 30 = 42 below the top. The label therefore begins at 100 - 42 =
             // 58, not at the 70 that the ascender alone would give.
             return std::vector{a.firstBaselineAnchor().constraintEqualToAnchor(parent->topAnchor(), 100),
                                a.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                                a.trailingAnchor().constraintEqualToAnchor(parent->trailingAnchor()),
                                a.heightAnchor().constraintEqualToConstant(100)};
         },
         {0, 100 - (12 + 30), 300, 100}, {}},
        {"a label pushed from its top keeps the baseline a multiplied equality would have moved",
         [&](UXLabel& a, UXLabel&) {
             // The two vertical equalities disagree: a top of 5 puts the baseline at 35, while
             // half of the parent's bottom would put it at 100. The expected frame is the one from
             // the top edge.
             return std::vector{a.topAnchor().constraintEqualToAnchor(parent->topAnchor(), 5),
                                a.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                                UXLayoutConstraint::constraintWithAnchors(a.firstBaselineAnchor(), UXLayoutRelation::Equal,
                                                                          parent->bottomAnchor(), 0.5, 0)};
         },
         {0, 5, -1, 76}, {}},
        {"top to the first baseline of a label inside a sibling, at the frame it was laid out at",
         [&](UXLabel& a, UXLabel& b) {
             auto box = UXView::initWithFrame({0, 100, 300, 50});
             parent->addSubview(box);
             // The builder receives a reference, so the owning pointer is recovered from the
             // object itself. Adding the label to the box takes it out of the parent, and its
             // baseline must then be converted from the box's coordinates.
             box->addSubview(std::static_pointer_cast<UXView>(b.shared_from_this()));
             // No constraint places this label, so the frame set by hand has to survive the
             // layout. It puts the baseline at 100 + 5 + 15 = 120 in the parent, and the other
             // label's top 4 below that at 124.
             b.setFrame({10, 5, b.sizeThatFits({}).width, 19});
             return std::vector{a.topAnchor().constraintEqualToAnchor(b.firstBaselineAnchor(), 4),
                                a.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor())};
         },
         {0, 100 + 5 + 15 + 4, -1, 76}, {10, 5, -1, 19}},
    };
    for (const auto& c : cases) {
        // Walks a copy of the list, since removing a view changes the parent's subviews while the
        // loop is still running.
        for (const auto& sub : std::vector(parent->subviews())) sub->removeFromSuperview();
        auto a = label("One\nTwo", 32), b = label("Three", 16);
        // Zero lifts the limit on the number of lines, which the text with a line break needs to
        // reach its height of 76.
        a->setNumberOfLines(0);
        auto constraints = c.constraints(*a, *b);
        UXLayoutConstraint::activateConstraints(constraints);
        parent->layoutIfNeeded();
        // A negative width stands for the text's natural width, measured here with a zero size,
        // meaning no limit. It keeps the table free of glyph widths.
        auto expected = [](GRRect r, UXLabel& l) { return GRRect{r.x(), r.y(), r.width() < 0 ? l.sizeThatFits({}).width : r.width(), r.height()}; };
        GRRect wantA = expected(c.a, *a), wantB = expected(c.b, *b);
        // Leans on the first label's actual frame, which is itself compared on the next line. The
        // 8 repeats the offset in the one case that uses an x of -1.
        if (c.b.x() < 0) wantB.origin.x = a->frame().maxX() + 8;
        EXPECT_EQ(a->frame(), wantA) << c.name;
        EXPECT_EQ(b->frame(), wantB) << c.name;
        // The parent serves all the cases, so constraints left active would carry over into the
        // next layout.
        UXLayoutConstraint::deactivateConstraints(constraints);
    }
}

// The parent's margins guide is a place to pin to like its edges: 8 points in from each.
TEST_F(UXLayoutConstraintTests, ASubviewPinnedToItsParentsMarginsSitsInsideThem)
{
    auto parent = UXView::initWithFrame({0, 0, 300, 100});
    auto inner = UXView::initWithFrame({});
    inner->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(inner);
    const auto& margins = parent->layoutMarginsGuide();
    // The trailing constraint names the guide first and the view second. With a constant of 0 the
    // order makes no difference; with any other constant the sign would have to be turned.
    UXLayoutConstraint::activateConstraints({
        inner->leadingAnchor().constraintEqualToAnchor(margins->leadingAnchor()),
        margins->trailingAnchor().constraintEqualToAnchor(inner->trailingAnchor()),
        inner->topAnchor().constraintEqualToAnchor(margins->topAnchor()),
        inner->bottomAnchor().constraintEqualToAnchor(margins->bottomAnchor()),
    });
    parent->layoutIfNeeded();
    // Margins of 8 on both sides leave 300 - 16 = 284 across and 100 - 16 = 84 down.
    EXPECT_EQ(inner->frame(), (GRRect{8, 8, 284, 84}));
}

// A wrapping label laid out the first time has no width yet: its baseline still sits in the first of the lines
// its text takes at the width it is given, not in the middle of the block as if it were one line.
TEST_F(UXLayoutConstraintTests, AWrappedLabelLaidOutTheFirstTimeHangsFromItsFirstLinesBaseline)
{
    auto parent = UXView::initWithFrame({0, 0, 300, 200});
    auto head = UXLabel::initWithFrame({}), body = UXLabel::initWithFrame({});
    head->setText("Head");
    head->setFont(UXFont::systemFontOfSize(32));
    body->setText("one two three four five six");
    body->setFont(UXFont::systemFontOfSize(16));
    body->setNumberOfLines(0);
    for (const auto& label : {head, body}) {
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        parent->addSubview(label);
    }
    // The body's top is not given directly. It follows from its first baseline, and that needs the
    // line layout at a width of 100, which is known only from the constraint during this first
    // layout.
    UXLayoutConstraint::activateConstraints({
        head->topAnchor().constraintEqualToAnchor(parent->topAnchor()),
        head->leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
        body->leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
        body->widthAnchor().constraintEqualToConstant(100),
        body->firstBaselineAnchor().constraintEqualToAnchor(head->lastBaselineAnchor(), 30),
    });
    parent->layoutIfNeeded();
    // A fatal check, because the position tested next would prove nothing about wrapping if the
    // text fitted on a single line of 19.
    ASSERT_GT(body->frame().height(), 19) << "the text wraps at the width";
    EXPECT_EQ(body->frame().y(), 30 + 30 - 15) << "the head's baseline, 30 below it the body's first, its ascender above that";
}

// Inequalities bound the values the equalities and the content sizes give; a slot nothing else fills takes
// its bound. A width or height of -1 below is the label's own text's.
TEST_F(UXLayoutConstraintTests, InequalitiesBoundWhatEqualitiesAndContentSizesGive)
{
    auto parent = UXView::initWithFrame({0, 0, 300, 200});
    using Views = std::vector<std::shared_ptr<UXView>>;
    using Constraints = std::function<std::vector<UXLayoutConstraintRef>(UXView& a, UXView& b)>;
    struct Case {
        const char* name;
        const char* text;  // of the first view, a label; the second is a plain view
        Constraints constraints;
        GRRect a, b;
    };
    // The cases hold a bare pointer into this string, so it has to outlive the table and stay
    // unchanged.
    const std::string longText(50, 'x');  // 400 points at 16 points
    // Used by two cases with different texts. The room is 300 - 10 - 10 = 280: the 400-point text
    // is cut to it, and a short one keeps its natural width, since an upper bound does not stretch
    // a view that has content.
    const Constraints trailingCapped = [&](UXView& a, UXView&) {
        return std::vector{a.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor(), 10),
                           a.trailingAnchor().constraintLessThanOrEqualToAnchor(parent->trailingAnchor(), -10),
                           a.topAnchor().constraintEqualToAnchor(parent->topAnchor())};
    };
    // Used by two cases: the width must lie between 60 and half the parent's 300, that is 150. A
    // text narrower than 60 is raised to the lower bound and the long one is cut to the upper.
    const Constraints widthBetween = [&](UXView& a, UXView&) {
        return std::vector{a.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                           a.topAnchor().constraintEqualToAnchor(parent->topAnchor()),
                           a.widthAnchor().constraintGreaterThanOrEqualToConstant(60),
                           UXLayoutConstraint::constraintWithAnchors(a.widthAnchor(), UXLayoutRelation::LessThanOrEqual,
                                                                     parent->widthAnchor(), 0.5, 0)};
    };
    const Case cases[] = {
        {"an at-least height alone gives that height", "One",
         [&](UXView&, UXView& b) {
             // A plain view has no natural height that could compete, so the lower bound of 40
             // becomes the height itself.
             return std::vector{b.topAnchor().constraintEqualToAnchor(parent->topAnchor(), 10),
                                b.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                                b.trailingAnchor().constraintEqualToAnchor(parent->trailingAnchor()),
                                b.heightAnchor().constraintGreaterThanOrEqualToConstant(40)};
         },
         {}, {0, 10, 300, 40}},
        {"an at-most trailing edge caps a label's width", longText.c_str(),
         trailingCapped,
         {10, 0, 280, -1}, {}},
        {"a label within its at-most trailing edge keeps its own width", "Short",
         trailingCapped,
         {10, 0, -1, -1}, {}},
        {"a view without content fills up to its at-most edge", "One",
         [&](UXView&, UXView& b) {
             // Neither axis has a size, and the bounds stand in for it. Across, the view runs from
             // 20 to 280 and is 260 wide; down, it takes the lowest top, 5, and the furthest
             // bottom, 200, which makes it 195 tall.
             return std::vector{b.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor(), 20),
                                b.trailingAnchor().constraintLessThanOrEqualToAnchor(parent->trailingAnchor(), -20),
                                b.topAnchor().constraintGreaterThanOrEqualToAnchor(parent->topAnchor(), 5),
                                b.bottomAnchor().constraintLessThanOrEqualToAnchor(parent->bottomAnchor())};
         },
         {}, {20, 5, 260, 195}},
        {"at-least and at-most widths together raise a short text", "i",
         widthBetween,
         {0, 0, 60, -1}, {}},
        {"at-least and at-most widths together cap a long one", longText.c_str(),
         widthBetween,
         {0, 0, 150, -1}, {}},
        {"a required equality beats an optional bound", "One",
         [&](UXView&, UXView& b) {
             // The bound asks for at most 300 - 200 = 100, but at priority 500 it gives way to the
             // required width of 200.
             return std::vector{b.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                                b.topAnchor().constraintEqualToAnchor(parent->topAnchor()),
                                b.heightAnchor().constraintEqualToConstant(10), b.widthAnchor().constraintEqualToConstant(200),
                                withPriority(b.widthAnchor().constraintLessThanOrEqualToAnchor(parent->widthAnchor(), -200), 500)};
         },
         {}, {0, 0, 200, 10}},
        {"an optional equality yields to a required bound", "One",
         [&](UXView&, UXView& b) {
             // The reverse of the case before: the trailing edge may not pass 100, so the optional
             // width of 200 shrinks to 100. The bound sits on an edge and the equality on the
             // width, so the two meet only by way of the leading edge.
             return std::vector{b.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                                b.topAnchor().constraintEqualToAnchor(parent->topAnchor()),
                                b.heightAnchor().constraintEqualToConstant(10),
                                withPriority(b.widthAnchor().constraintEqualToConstant(200), 750),
                                b.trailingAnchor().constraintLessThanOrEqualToAnchor(parent->trailingAnchor(), -200)};
         },
         {}, {0, 0, 100, 10}},
        {"required bounds that leave no value: the first one made holds", "One",
         [&](UXView&, UXView& b) {
             // At least 150 and at most 100 cannot both hold. The bound created first wins, so the
             // order of these two constraints in the list is part of what is tested.
             return std::vector{b.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                                b.topAnchor().constraintEqualToAnchor(parent->topAnchor()),
                                b.heightAnchor().constraintEqualToConstant(10), b.widthAnchor().constraintGreaterThanOrEqualToConstant(150),
                                b.widthAnchor().constraintLessThanOrEqualToAnchor(parent->widthAnchor(), -200)};
         },
         {}, {0, 0, 150, 10}},
        {"a height tied to its own width is known, so the view centres on its parent", "One",
         [&](UXView&, UXView& b) {
             // The height comes from another dimension of the same view, 12 * 1.5 = 18. It has to
             // be resolved before the centre can give a top: 100 - 9 = 91.
             return std::vector{b.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor(), 4),
                                b.centerYAnchor().constraintEqualToAnchor(parent->centerYAnchor()),
                                b.widthAnchor().constraintEqualToConstant(12),
                                b.heightAnchor().constraintEqualToAnchorMultiplier(b.widthAnchor(), 1.5)};
         },
         {}, {4, 91, 12, 18}},
        {"a capped label moves the neighbour placed after it", longText.c_str(),
         [&](UXView& a, UXView& b) {
             // The label's 400 points are cut at the parent's centre, 150, and the neighbour must
             // start from that cut edge: 150 + 8 = 158, leaving 300 - 158 = 142. A plain view's
             // baseline is its bottom edge, so with the label's baseline at 15 and a height of 10
             // its top is at 5.
             return std::vector{a.leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
                                a.trailingAnchor().constraintLessThanOrEqualToAnchor(parent->centerXAnchor()),
                                a.topAnchor().constraintEqualToAnchor(parent->topAnchor()),
                                b.leadingAnchor().constraintGreaterThanOrEqualToAnchor(a.trailingAnchor(), 8),
                                b.trailingAnchor().constraintEqualToAnchor(parent->trailingAnchor()),
                                b.firstBaselineAnchor().constraintEqualToAnchor(a.firstBaselineAnchor()),
                                b.heightAnchor().constraintEqualToConstant(10)};
         },
         {0, 0, 150, -1}, {158, 15 - 10, 142, 10}},
    };
    for (const auto& c : cases) {
        for (const auto& sub : std::vector(parent->subviews())) sub->removeFromSuperview();
        auto label = UXLabel::initWithFrame({});
        label->setText(c.text);
        label->setFont(UXFont::systemFontOfSize(16));
        auto plain = UXView::initWithFrame({});
        for (const auto& view : Views{label, plain}) {
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            parent->addSubview(view);
        }
        auto constraints = c.constraints(*label, *plain);
        UXLayoutConstraint::activateConstraints(constraints);
        // The same parent is laid out once per case, and layoutIfNeeded does its work only on a
        // view that is marked as needing layout.
        parent->setNeedsLayout();
        parent->layoutIfNeeded();
        // The natural size is measured without a limit. Cases with a capped width still expect
        // this natural height, so a cut label stays on one line and does not grow downwards.
        const GRSize own = label->sizeThatFits({});
        const GRRect wantA{c.a.x(), c.a.y(), c.a.width() < 0 ? own.width : c.a.width(), c.a.height() < 0 ? own.height : c.a.height()};
        EXPECT_EQ(label->frame(), wantA) << c.name;
        EXPECT_EQ(plain->frame(), c.b) << c.name;
        UXLayoutConstraint::deactivateConstraints(constraints);
    }
}

// A container's height from its own constrained subviews: the fitting the notification host asks for, and the
// size a view tied to its parent's bottom keeps when its top is free.
TEST_F(UXLayoutConstraintTests, AContainerTakesTheHeightItsSubviewsNeed)
{
    auto parent = UXView::initWithFrame({0, 0, 300, 200});
    auto box = UXView::initWithFrame({});
    auto label = UXLabel::initWithFrame({});
    label->setText("Two\nlines");
    label->setNumberOfLines(0);
    label->setFont(UXFont::systemFontOfSize(16));
    auto top = UXView::initWithFrame({});
    for (const auto& view : std::vector<std::shared_ptr<UXView>>{box, label, top}) view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(top);
    parent->addSubview(box);
    box->addSubview(label);
    // The box has no height of its own. It is found from inside: 6 above the label, two lines of
    // 19, and at least 4 below. The parent fixes the box's bottom, its top follows from that
    // height, and the top view ends 20 above it. The tie at priority 1 would end the top view at
    // 190, but yields to this chain.
    UXLayoutConstraint::activateConstraints({
        label->topAnchor().constraintEqualToAnchor(box->topAnchor(), 6),
        label->leadingAnchor().constraintEqualToAnchor(box->leadingAnchor()),
        box->bottomAnchor().constraintGreaterThanOrEqualToAnchor(label->bottomAnchor(), 4),
        box->leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
        box->trailingAnchor().constraintEqualToAnchor(parent->trailingAnchor()),
        box->bottomAnchor().constraintEqualToAnchor(parent->bottomAnchor()),
        top->topAnchor().constraintEqualToAnchor(parent->topAnchor()),
        top->leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
        top->trailingAnchor().constraintEqualToAnchor(parent->trailingAnchor()),
        withPriority(top->bottomAnchor().constraintEqualToAnchor(parent->bottomAnchor(), -10), 1),
        box->topAnchor().constraintEqualToAnchor(top->bottomAnchor(), 20),
    });
    const double needed = 6 + 2 * 19 + 4;
    // The top view's height is open: the fitting leaves it as it is (none yet), and its priority-1 tie to
    // the bottom is weaker than the fitting's pull.
    EXPECT_EQ(UXCompressedFittingHeight(*parent), std::optional<double>(20 + needed));
    // A label without constrained subviews has nothing to derive a height from, which is reported
    // as no value and not as 0.
    EXPECT_EQ(UXCompressedFittingHeight(*label), std::nullopt);
    // The fitting above has to be asked before this layout. Afterwards the top view is 200 - 48 -
    // 20 = 132 tall, and the fitting, which takes that open height as it stands, would no longer
    // start from 0.
    parent->layoutIfNeeded();
    EXPECT_EQ(box->frame(), (GRRect{0, 200 - needed, 300, needed}));
    EXPECT_EQ(top->frame(), (GRRect{0, 0, 300, 200 - needed - 20}));
}

// First checks size classes worked out from a bare size, with no window involved, then the same
// values and the status bar on a real window as the device turns.
TEST_F(UXLayoutConstraintTests, TraitsAndTheStatusBarFollowTheWindowsShape)
{
    struct Case {
        GRSize size;
        UXUserInterfaceSizeClass horizontal, vertical;
    };
    using S = UXUserInterfaceSizeClass;
    // Width and height are judged by different rules. A width of 736 counts as regular in
    // landscape while 667 does not, and the square shows that a window no wider than it is tall
    // keeps a regular height.
    const Case cases[] = {{{375, 667}, S::Compact, S::Regular},
                          {{667, 375}, S::Compact, S::Compact},
                          {{736, 414}, S::Regular, S::Compact},
                          {{500, 500}, S::Compact, S::Regular}};
    for (const auto& k : cases) {
        auto traits = UXTraitCollection::forWindowSize(k.size);
        EXPECT_EQ(traits.horizontalSizeClass, k.horizontal) << k.size;
        EXPECT_EQ(traits.verticalSizeClass, k.vertical) << k.size;
    }
    build();
    auto app = UXApplication::sharedApplication();
    EXPECT_EQ(app->statusBarFrame(), (GRRect{0, 0, 375, 20}));
    EXPECT_EQ(app->statusBarOrientation(), 1);
    EXPECT_EQ(controller_->traitCollection().verticalSizeClass, S::Regular);
    // There is no runUntilIdle after this, unlike in the test of the tall screen, so the checks
    // below see the state as soon as the turn has begun.
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeRight);
    EXPECT_EQ(controller_->traitCollection().verticalSizeClass, S::Compact);  // from the animation's start
    EXPECT_EQ(app->statusBarFrame().height(), 0);
    EXPECT_EQ(app->statusBarOrientation(), 4);
    // Lying flat says nothing about which way is up, so the interface must keep the orientation it
    // had from the last turn.
    UXTestDriver::rotate(UXDeviceOrientation::FaceUp);
    EXPECT_EQ(app->statusBarOrientation(), 4);
}

// Two spacer guides of equal height above and below a block of labels centre it in the view: one
// unknown the propagation cannot find alone, settled from the equality; the guides keep where they went.
// Spacer guides of equal size share the room the views between them leave: two around a block centre it;
// three or more, tied in a chain or each to the first, space the views evenly, down or across.
TEST_F(UXLayoutConstraintTests, EqualSpacerGuidesShareTheRoomTheirViewsLeave)
{
    using Guides = std::vector<std::shared_ptr<UXLayoutGuide>>;
    using Views = std::vector<std::shared_ptr<UXView>>;
    // Lays guide, view, guide, view, ..., guide along the axis of a container of `length`; the guides'
    // lengths equal, in a chain or each to the first.
    auto spaced = [](bool down, GRFloat length, const Views& views, bool chain) {
        auto container = UXView::initWithFrame({0, 0, down ? 200 : length, down ? length : 200});
        Guides guides;
        // One guide more than there are views, so that a guide lies before the first view, between
        // neighbours and after the last.
        for (size_t i = 0; i <= views.size(); ++i) {
            guides.push_back(UXLayoutGuide::init());
            container->addLayoutGuide(guides.back());
        }
        // These take either a view or a guide and choose the anchor along the axis, so the
        // constraints below are written once for both directions.
        auto start = [&](auto& item) { return down ? item.topAnchor() : item.leadingAnchor(); };
        auto end = [&](auto& item) { return down ? item.bottomAnchor() : item.trailingAnchor(); };
        auto size = [&](auto& item) { return down ? item.heightAnchor() : item.widthAnchor(); };
        // Together with the ties in the loop this closes the chain from one end of the container
        // to the other. The guides' lengths must then add up to the container's length less the
        // views.
        std::vector<UXLayoutConstraintRef> ties{start(*guides.front()).constraintEqualToAnchor(start(*container)),
                                                end(*guides.back()).constraintEqualToAnchor(end(*container))};
        for (size_t i = 0; i < views.size(); ++i) {
            container->addSubview(views[i]);
            views[i]->setTranslatesAutoresizingMaskIntoConstraints(false);
            ties.push_back(start(*views[i]).constraintEqualToAnchor(end(*guides[i])));
            ties.push_back(start(*guides[i + 1]).constraintEqualToAnchor(end(*views[i])));
            // Across the axis a view gets just its starting edge, and its size there comes from
            // its content or its own constraints.
            ties.push_back(down ? views[i]->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor())
                                : views[i]->topAnchor().constraintEqualToAnchor(container->topAnchor()));
        }
        // The equal lengths turn the remaining room into one unknown. In a chain a guide knows
        // only its neighbour, while otherwise all depend on the first; both forms must give the
        // same gap.
        for (size_t i = 1; i < guides.size(); ++i)
            ties.push_back(size(*guides[i]).constraintEqualToAnchor(size(*guides[chain ? i - 1 : 0])));
        UXLayoutConstraint::activateConstraints(ties);
        container->layoutIfNeeded();
        // Handing back the container keeps it alive while the caller reads the frames of the
        // guides and views laid out in it.
        return std::make_pair(container, guides);
    };
    auto label = [] {
        auto made = UXLabel::initWithFrame({});
        made->setFont(UXFont::systemFontOfSize(16));  // 19 tall, 38 wide
        made->setText("Move");
        return made;
    };
    // The size constraints involve the view alone, so they can be activated before it has a
    // parent.
    auto box = [](GRFloat width, GRFloat height) {
        auto made = UXView::initWithFrame({});
        UXLayoutConstraint::activateConstraints(
            {made->widthAnchor().constraintEqualToConstant(width), made->heightAnchor().constraintEqualToConstant(height)});
        return made;
    };
    struct Case {
        const char* name;
        bool down;
        GRFloat length;
        // Makes new views on each call, since a view can sit in only one container at a time.
        std::function<Views()> views;
        bool chain;
        std::vector<GRFloat> starts;  // of the views, along the axis
        GRFloat gap;
    };
    // A view's start is the previous start plus that view's length plus the gap. For two labels
    // that is 24 and 24 + 19 + 24 = 67; for three boxes 40, then 40 + 30 + 40 = 110, then 180.
    const Case cases[] = {
        // A block of two labels 4 apart (42 tall) in 110: 34 on either side.
        {"two spacers centre a block", true, 110,
         [&] {
             auto title = label(), value = label();
             auto block = UXView::initWithFrame({});
             for (const auto& l : {title, value}) {
                 l->setTranslatesAutoresizingMaskIntoConstraints(false);
                 block->addSubview(l);
             }
             // The block is given no height. It follows from the unbroken run of ties from its top
             // through both labels to its bottom, and the spacers can be worked out only once that
             // height of 42 is known.
             UXLayoutConstraint::activateConstraints({title->topAnchor().constraintEqualToAnchor(block->topAnchor()),
                                                     title->leadingAnchor().constraintEqualToAnchor(block->leadingAnchor()),
                                                     value->topAnchor().constraintEqualToAnchor(title->bottomAnchor(), 4),
                                                     value->leadingAnchor().constraintEqualToAnchor(block->leadingAnchor()),
                                                     value->bottomAnchor().constraintEqualToAnchor(block->bottomAnchor())});
             return Views{block};
         },
         true, {34}, 34},
        // Two labels of 19 in 110: three gaps of 24.
        {"three spacers down, chained", true, 110, [&] { return Views{label(), label()}; }, true, {24, 67}, 24},
        {"three spacers down, each tied to the first", true, 110, [&] { return Views{label(), label()}; }, false, {24, 67}, 24},
        // Two boxes of 40 in 200: three gaps of 40.
        {"three spacers across", false, 200, [&] { return Views{box(40, 10), box(40, 10)}; }, true, {40, 120}, 40},
        // Three boxes of 30 in 250: four gaps of 40.
        {"four spacers across", false, 250, [&] { return Views{box(30, 10), box(30, 10), box(30, 10)}; }, false,
         {40, 110, 180}, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Views views = c.views();
        auto [container, guides] = spaced(c.down, c.length, views, c.chain);
        // The table must list a start for each view, because the index runs over the views and
        // reads the starts unchecked.
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(c.down ? views[i]->frame().y() : views[i]->frame().x(), c.starts[i]) << "view " << i;
        for (const auto& guide : guides)
            EXPECT_EQ(c.down ? guide->layoutFrame().height() : guide->layoutFrame().width(), c.gap);
    }
}

// A guide of the parent spanning two labels inside a sibling box centres a view on them: the labels are read where
// the box laid them out.
TEST_F(UXLayoutConstraintTests, AParentsGuideTiedToViewsInsideASiblingCentresAViewOnThem)
{
    auto container = UXView::initWithFrame({0, 0, 200, 100});
    auto box = UXView::initWithFrame({60, 20, 140, 60});
    container->addSubview(box);
    // The labels and the box keep the frames given here, as no constraint places them. In the
    // container they lie 20 lower than in the box: the title's top at 30 and the subtitle's bottom
    // at 20 + 31 + 19 = 70.
    auto title = UXLabel::initWithFrame({0, 10, 100, 19}), subtitle = UXLabel::initWithFrame({0, 31, 100, 19});
    box->addSubview(title);
    box->addSubview(subtitle);
    auto guide = UXLayoutGuide::init();
    container->addLayoutGuide(guide);
    auto logo = UXView::initWithFrame({});
    logo->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(logo);
    // The guide belongs to the container while its ends refer to views one level further down, so
    // their edges must be converted. Without that the guide would span 10 to 50, and the logo
    // would land at y 15 instead of 35.
    UXLayoutConstraint::activateConstraints({
        guide->topAnchor().constraintEqualToAnchor(title->topAnchor()),
        guide->bottomAnchor().constraintEqualToAnchor(subtitle->bottomAnchor()),
        logo->centerYAnchor().constraintEqualToAnchor(guide->centerYAnchor()),
        logo->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor(), 8),
        logo->widthAnchor().constraintEqualToConstant(30),
        logo->heightAnchor().constraintEqualToConstant(30),
    });
    container->layoutIfNeeded();
    // The labels span 30 to 70 in the container: the logo's middle is at 50.
    EXPECT_EQ(logo->frame(), (GRRect{8, 35, 30, 30}));
}

// A placed label whose text or font changes is placed again at the next layout, at its new size.
TEST_F(UXLayoutConstraintTests, ALabelWhoseTextChangesIsPlacedAgain)
{
    auto container = UXView::initWithFrame({0, 0, 200, 110});
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setText("Move");
    container->addSubview(label);
    // Just the origin is fixed. Width and height are left to the text, which is why a new text or
    // font has to bring about a new frame.
    UXLayoutConstraint::activateConstraints({label->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor()),
                                             label->topAnchor().constraintEqualToAnchor(container->topAnchor())});
    container->layoutIfNeeded();
    // No call marks the container for layout here, so the label's setter must do it; otherwise the
    // next layoutIfNeeded would leave the old size in place. The same goes for the font below.
    label->setText("Exercise");
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame().size, label->sizeThatFits({0, 0}));
    label->setFont(UXFont::systemFontOfSize(30));
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame().size, label->sizeThatFits({0, 0}));
    EXPECT_EQ(label->frame().height(), UXFont::systemFontOfSize(30)->lineHeight());
}

// Margins are used here in three ways: the parent's own, a sibling's, and a cell's while its
// height is still being worked out. The four numbers are top, leading, bottom and trailing.
TEST_F(UXLayoutConstraintTests, MarginsGuidesLieAtTheirViewsMarginsAndAFittingHeightOpensTheGuidesBottoms)
{
    auto parent = UXView::initWithFrame({0, 0, 200, 100});
    parent->setDirectionalLayoutMargins({4, 6, 8, 10});
    auto backdrop = UXView::initWithFrame({});
    backdrop->setDirectionalLayoutMargins({12, 16, 12, 16});
    auto own = UXView::initWithFrame({}), onBackdrop = UXView::initWithFrame({});
    for (const auto& view : {backdrop, own, onBackdrop}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        parent->addSubview(view);
    }
    const auto& margins = *parent->layoutMarginsGuide();
    const auto& inner = *backdrop->layoutMarginsGuide();
    // The positions build on one another: the backdrop starts where the first view ends, and the
    // last view lies inside the backdrop's margins. The backdrop has to be placed before its guide
    // has any edges to offer.
    UXLayoutConstraint::activateConstraints({
        own->leadingAnchor().constraintEqualToAnchor(margins.leadingAnchor()),
        own->trailingAnchor().constraintEqualToAnchor(margins.trailingAnchor()),
        own->topAnchor().constraintEqualToAnchor(margins.topAnchor()),
        own->heightAnchor().constraintEqualToConstant(10),
        // A sibling's margins: the view moves with the backdrop, inside its margins.
        backdrop->leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor()),
        backdrop->trailingAnchor().constraintEqualToAnchor(parent->trailingAnchor()),
        backdrop->topAnchor().constraintEqualToAnchor(own->bottomAnchor()),
        backdrop->bottomAnchor().constraintEqualToAnchor(parent->bottomAnchor()),
        onBackdrop->leadingAnchor().constraintEqualToAnchor(inner.leadingAnchor()),
        onBackdrop->trailingAnchor().constraintEqualToAnchor(inner.trailingAnchor()),
        onBackdrop->topAnchor().constraintEqualToAnchor(inner.topAnchor()),
        onBackdrop->bottomAnchor().constraintEqualToAnchor(inner.bottomAnchor()),
    });
    parent->layoutIfNeeded();
    // Unequal margins would show up two sides being mixed up: x is the leading 6, y the top 4, and
    // the width 200 - 6 - 10 = 184. The backdrop then begins at 4 + 10 = 14, and the last view at
    // 14 + 12 = 26 with a height of 86 - 24 = 62.
    EXPECT_EQ(own->frame(), (GRRect{6, 4, 184, 10}));
    EXPECT_EQ(backdrop->frame(), (GRRect{0, 14, 200, 86}));
    EXPECT_EQ(onBackdrop->frame(), (GRRect{16, 26, 168, 62}));

    // Fitted, the bottom is what the content needs, through the margins and the safe area.
    auto cell = UXView::initWithFrame({0, 0, 200, 44});
    cell->setDirectionalLayoutMargins({0, 0, 8, 0});
    auto first = UXView::initWithFrame({}), second = UXView::initWithFrame({});
    for (const auto& view : {first, second}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        cell->addSubview(view);
    }
    UXLayoutConstraint::activateConstraints({
        first->topAnchor().constraintEqualToAnchor(cell->topAnchor()),
        first->heightAnchor().constraintEqualToConstant(70),
        first->leadingAnchor().constraintEqualToAnchor(cell->leadingAnchor()),
        first->widthAnchor().constraintEqualToConstant(10),
    });
    // Tied to the safe area, the bottom lies at 70 + 30 = 100. The cell is in no window, and the
    // result of 100 shows that nothing is added for insets.
    auto safeBottom = cell->safeAreaLayoutGuide()->bottomAnchor().constraintEqualToAnchor(first->bottomAnchor(), 30);
    safeBottom->setActive(true);
    EXPECT_EQ(kq::detail::fittingHeight(*cell, 200), 100) << "the safe area's bottom";
    // Has to go before the next fitting: left active, it would still demand a height of 100
    // against the 128 expected from the margins.
    safeBottom->setActive(false);
    UXLayoutConstraint::activateConstraints({
        second->topAnchor().constraintEqualToAnchor(cell->topAnchor()),
        second->heightAnchor().constraintEqualToConstant(20),
        second->leadingAnchor().constraintEqualToAnchor(cell->leadingAnchor()),
        second->widthAnchor().constraintEqualToConstant(10),
        cell->layoutMarginsGuide()->bottomAnchor().constraintEqualToAnchor(second->bottomAnchor(), 100),
    });
    // The second view ends at 20, so the margins' bottom is at 120 and the cell's own bottom 8
    // further, at 128. The first view is still there, but its end at 70 no longer bears on the
    // cell's bottom.
    EXPECT_EQ(kq::detail::fittingHeight(*cell, 200), 128) << "the margins' bottom, 8 above the cell's";
}
