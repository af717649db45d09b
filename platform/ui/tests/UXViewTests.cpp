#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXView.h"

class UXViewTests : public KQTestEnvironment {};

TEST_F(UXViewTests, FrameBoundsCenterAndTransformStayConsistent)
{
    auto view = UXView::initWithFrame({10, 20, 100, 50});
    EXPECT_EQ(view->bounds(), (GRRect{0, 0, 100, 50}));
    EXPECT_EQ(view->center(), (GRPoint{60, 45}));
    view->setTransform(GRAffineTransform::scale(2, 2));
    EXPECT_EQ(view->frame(), (GRRect{-40, -5, 200, 100}));
    EXPECT_EQ(view->bounds().size, (GRSize{100, 50}));
    view->setTransform(GRAffineTransform::identity());
    view->setBounds({0, 0, 40, 40});
    EXPECT_EQ(view->frame(), (GRRect{40, 25, 40, 40}));
}

TEST_F(UXViewTests, SubviewOrderAndMovingBetweenParents)
{
    auto parent = UXView::initWithFrame({0, 0, 100, 100});
    auto a = UXView::initWithFrame({});
    auto b = UXView::initWithFrame({});
    auto c = UXView::initWithFrame({});
    parent->addSubview(a);
    parent->addSubview(b);
    parent->insertSubviewBelowSubview(c, b);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UXView>>{a, c, b}));
    parent->insertSubviewBelowSubview(b, a);  // moving within the same parent
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UXView>>{b, a, c}));

    auto other = UXView::initWithFrame({});
    other->addSubview(a);
    EXPECT_EQ(a->superview(), other);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UXView>>{b, c}));
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_EQ(parent->subviews().size(), 1u);
}

// A container keeping its own list of arranged views hears each leaving once, or it drops a neighbour too.
TEST_F(UXViewTests, AParentHearsEachSubviewLeaveOnce)
{
    class Counting : public UXView {
    public:
        void willRemoveSubview(const std::shared_ptr<UXView>& subview) override { leaving.push_back(subview); }
        std::vector<std::shared_ptr<UXView>> leaving;
    };
    auto parent = std::make_shared<Counting>();
    auto a = UXView::initWithFrame({});
    auto b = UXView::initWithFrame({});
    parent->addSubview(a);
    parent->addSubview(b);
    a->removeFromSuperview();
    UXView::initWithFrame({})->addSubview(b);  // a move leaves the old parent as a removal does
    EXPECT_EQ(parent->leaving, (std::vector<std::shared_ptr<UXView>>{a, b}));
}

TEST_F(UXViewTests, PointsConvertBetweenViewsOfOneTree)
{
    auto root = UXView::initWithFrame({0, 0, 300, 300});
    auto child = UXView::initWithFrame({10, 20, 100, 100});
    auto grandchild = UXView::initWithFrame({5, 5, 50, 50});
    auto sibling = UXView::initWithFrame({100, 0, 50, 50});
    root->addSubview(child);
    child->addSubview(grandchild);
    root->addSubview(sibling);
    EXPECT_EQ(grandchild->convertPointToView({1, 1}, root.get()), (GRPoint{16, 26}));
    EXPECT_EQ(grandchild->convertPointToView({1, 1}, nullptr), (GRPoint{16, 26}));
    EXPECT_EQ(root->convertPointToView({16, 26}, grandchild.get()), (GRPoint{1, 1}));
    EXPECT_EQ(grandchild->convertRectToView({0, 0, 4, 4}, sibling.get()), (GRRect{-85, 25, 4, 4}));
}

class WindowWatcher : public UXView {
    KQ_CLASS(WindowWatcher, UXView)

public:
    static std::shared_ptr<WindowWatcher> make()
    {
        auto view = std::shared_ptr<WindowWatcher>(new WindowWatcher());
        view->_initWithFrame({});
        return view;
    }
    void didMoveToWindow() override { seen.push_back(window() != nullptr); }
    std::vector<bool> seen;

protected:
    WindowWatcher() = default;
};

TEST_F(UXViewTests, MovingIntoAndOutOfAWindowTellsEveryViewOfTheTree)
{
    auto window = UXWindow::initWithFrame({0, 0, 320, 480});
    auto container = UXView::initWithFrame({});
    auto watcher = WindowWatcher::make();
    container->addSubview(watcher);
    EXPECT_TRUE(watcher->seen.empty());  // no window either side
    window->addSubview(container);
    container->removeFromSuperview();
    EXPECT_EQ(watcher->seen, (std::vector<bool>{true, false}));
}

TEST_F(UXViewTests, AnimationAppliesAtOnceAndCompletesOnTheNextMainTurn)
{
    auto view = UXView::initWithFrame({0, 0, 10, 10});
    std::vector<bool> finished;
    UXView::animateWithDurationDelayOptions(
        0.5, 0.1, UXViewAnimationOptions::BeginFromCurrentState, [&] { view->setAlpha(0.25); },
        [&](bool f) { finished.push_back(f); });
    EXPECT_EQ(view->alpha(), 0.25);
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(view->hasRunningAnimations());
    runUntilIdle();
    EXPECT_EQ(finished, (std::vector<bool>{true}));
    EXPECT_FALSE(view->hasRunningAnimations());

    auto records = UXAnimationTesting::recordsChanging(*view, "alpha");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].duration, 0.5);
    EXPECT_EQ(records[0].delay, 0.1);
    EXPECT_EQ(records[0].finished, true);
    EXPECT_EQ(std::get<double>(records[0].changeOf(*view, "alpha")->from), 1.0);
    EXPECT_EQ(std::get<double>(records[0].changeOf(*view, "alpha")->to), 0.25);
}

TEST_F(UXViewTests, InterruptedAnimationsFinishFalse)
{
    auto view = UXView::initWithFrame({0, 0, 10, 10});
    auto other = UXView::initWithFrame({0, 0, 10, 10});
    std::vector<std::string> ends;
    auto note = [&](const char* name) { return [&ends, name](bool f) { ends.push_back(std::string(name) + (f ? "+" : "-")); }; };

    // A later animation of the same property takes over; other properties and views are untouched.
    UXView::animateWithDuration(0.5, [&] { view->setAlpha(0); view->setFrame({5, 5, 10, 10}); }, note("first"));
    UXView::animateWithDuration(0.5, [&] { view->setAlpha(1); }, note("second"));
    UXView::animateWithDuration(0.5, [&] { other->setAlpha(0); }, note("third"));
    runUntilIdle();
    EXPECT_EQ(ends, (std::vector<std::string>{"first-", "second+", "third+"}));

    ends.clear();
    UXView::animateWithDuration(0.5, [&] { view->setAlpha(0.5); }, note("removed"));
    view->removeAllAnimations();
    runUntilIdle();
    EXPECT_EQ(ends, (std::vector<std::string>{"removed-"}));
}

TEST_F(UXViewTests, ChangesWithoutAnimationAreNotRecorded)
{
    auto view = UXView::initWithFrame({0, 0, 10, 10});
    view->setAlpha(0.5);
    UXView::animateWithDuration(0.3, [&] { UXView::performWithoutAnimation([&] { view->setAlpha(0.2); }); });
    ASSERT_EQ(UXAnimationTesting::records().size(), 1u);
    EXPECT_TRUE(UXAnimationTesting::records()[0].changes.empty());
    EXPECT_EQ(view->alpha(), 0.2);
}

class FilledView : public UXView {
    KQ_CLASS(FilledView, UXView)

public:
    static std::shared_ptr<FilledView> make(GRRect frame)
    {
        auto view = std::shared_ptr<FilledView>(new FilledView());
        view->_initWithFrame(frame);
        return view;
    }
    void drawRect(GRRect rect) override
    {
        ++draws;
        UXColor::whiteColor()->setFill();
        UXBezierPath::bezierPathWithRoundedRectCornerRadius(rect, 3).fill();
    }
    int draws = 0;

protected:
    FilledView() = default;
};

TEST_F(UXViewTests, DisplayDrawsOnlyWhenAskedAndSnapshotKeepsTheLookOfTheTree)
{
    auto parent = FilledView::make({0, 0, 40, 20});
    auto child = FilledView::make({10, 5, 8, 8});
    auto hidden = FilledView::make({0, 0, 8, 8});
    hidden->setHidden(true);
    parent->addSubview(child);
    parent->addSubview(hidden);

    parent->displayIfNeeded();
    parent->displayIfNeeded();
    EXPECT_EQ(parent->draws, 1);
    parent->setNeedsDisplay();
    parent->displayIfNeeded();
    EXPECT_EQ(parent->draws, 2);
    ASSERT_TRUE(parent->contents());
    EXPECT_EQ(parent->contents()->operations().size(), 1u);

    auto snapshot = kq::as<UXSnapshotView>(parent->snapshotViewAfterScreenUpdates(false));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->frame(), parent->frame());
    const auto& ops = snapshot->image()->operations();
    ASSERT_EQ(ops.size(), 2u);  // parent and child; the hidden view is left out
    EXPECT_EQ(ops[1].transform, GRAffineTransform::translation(10, 5));
    EXPECT_EQ(ops[1].path->bounds(), (GRRect{0, 0, 8, 8}));

    EXPECT_EQ(UXView::initWithFrame({})->snapshotViewAfterScreenUpdates(false), nullptr);
}
