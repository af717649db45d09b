// Bars and insets: what navigation and tab bars cover of the content under
// them, and how scroll views, constrained views and opaque bars keep clear of it,
// on a 320 × 480 screen (status bar 20, navigation bar 44, tab bar 49).

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/fs/KQBitmapStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXVisualEffectView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXFont.h"

namespace {

class Rows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    int64_t rows = 3;
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return rows; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override
    {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->setText("Row " + std::to_string(path.row));
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }
};

class UXBarsAndInsetsTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({320, 480}, 1);
        window_ = UXWindow::initWithFrame({0, 0, 320, 480});
    }
    void TearDown() override
    {
        UXReleasePictureCaches();
        KQTestEnvironment::TearDown();
    }
    // `content` as the root view of a controller, in a navigation controller (with its bar shown
    // or not), in a tab bar controller or not, as the window's root.
    // With `barFirst` the tab bar is made before its tabs are set, as a controller that dresses its bar does.
    std::shared_ptr<UXViewController> show(const std::shared_ptr<UXView>& content, bool navigation, bool tabs,
                                           bool barFirst = false)
    {
        auto controller = UXViewController::init();
        controller->setView(content);
        std::shared_ptr<UXViewController> root = controller;
        if (navigation) root = navigation_ = UXNavigationController::initWithRootViewController(root);
        if (tabs) {
            auto bar = UXTabBarController::init();
            if (barFirst) bar->tabBar();
            bar->setViewControllers({root}, {});
            bar->tabBar();
            root = bar;
        }
        window_->setRootViewController(root);
        window_->makeKeyAndVisible();
        window_->layoutIfNeeded();
        return controller;
    }
    std::shared_ptr<UXTableView> table()
    {
        auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Plain);
        table->setDataSource(rows_);
        table->setDelegate(rows_);
        return table;
    }
    GRRect inWindow(UXTableView& table, int64_t row)
    {
        return table.convertRectToView(table.rectForRowAtIndexPath({0, row}), window_.get());
    }

    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<Rows> rows_ = std::make_shared<Rows>();
    std::shared_ptr<UXNavigationController> navigation_;
};

// A table filling the screen: at offset 0 its first row starts below whatever bars lie over it,
// and its content inset holds them (the status bar alone on a bare screen).
TEST_F(UXBarsAndInsetsTests, ATableStartsBelowTheBarsOverIt)
{
    struct Case {
        const char* name;
        bool navigation, tabs, barHidden;
        UXScrollViewContentInsetAdjustmentBehavior behavior;
        double firstRowTop;
        UXEdgeInsets adjusted;
    };
    using Behavior = UXScrollViewContentInsetAdjustmentBehavior;
    const Case cases[] = {
        {"under a navigation bar", true, false, false, Behavior::Automatic, 64, {64, 0, 0, 0}},
        {"under a navigation bar, over a tab bar", true, true, false, Behavior::Automatic, 64, {64, 0, 49, 0}},
        {"the bar hidden: the status bar only", true, false, true, Behavior::Automatic, 20, {20, 0, 0, 0}},
        {"no bars: the status bar", false, false, false, Behavior::Automatic, 20, {20, 0, 0, 0}},
        {"never adjusted", true, true, false, Behavior::Never, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto list = table();
        list->setContentInsetAdjustmentBehavior(c.behavior);
        show(list, c.navigation, c.tabs);
        if (c.barHidden) {
            navigation_->setNavigationBarHidden(true);
            window_->layoutIfNeeded();
        }
        EXPECT_EQ(inWindow(*list, 0).y(), c.firstRowTop) << c.name;
        EXPECT_EQ(list->adjustedContentInset(), c.adjusted) << c.name;
        EXPECT_EQ(list->contentOffset(), (GRPoint{0, 0})) << c.name;
    }
}

// A finger drags the rows as far as the bars' insets let them go: a table a little shorter than the screen
// scrolls once the navigation bar moves its rows down, and a longer one to its last row above the tab bar.
TEST_F(UXBarsAndInsetsTests, ADragReachesTheEndsTheBarsInsetsGiveTheRows)
{
    struct Case {
        const char* name;
        int64_t rows;
        bool tabs;
        double dragBy, landing;
    };
    const Case cases[] = {
        {"440 points under a navigation bar", 10, false, -200, 440 + 64 - 480},
        {"528 points between the bars", 12, true, -300, 528 + 64 + 49 - 480},
        {"pulled down, back to the top", 12, true, 200, 0},
        {"fitting beneath the navigation bar: nothing to scroll", 9, false, -200, 0},
    };
    for (const auto& c : cases) {
        rows_->rows = c.rows;
        auto list = table();
        (void)list->panGestureRecognizer();
        show(list, true, c.tabs);
        // From a row above the tab bar.
        const double from = c.dragBy < 0 ? 420 : 100;
        UXTestDriver::touchDown({160, from});
        UXTestDriver::touchMove({160, from + c.dragBy / 2});
        UXTestDriver::touchMove({160, from + c.dragBy});
        UXTestDriver::touchUp({160, from + c.dragBy});
        advance(1);
        EXPECT_EQ(list->contentOffset().y, c.landing) << c.name;
    }
}

// With more rows than fit, the furthest offset brings the last row's bottom to the tab bar's top;
// rows that scroll under a bar stay listed as shown.
TEST_F(UXBarsAndInsetsTests, TheLastRowScrollsAboveTheTabBar)
{
    rows_->rows = 20;
    auto list = table();
    show(list, true, true);
    list->setContentSize({320, 20 * 44});
    const GRPoint end = list->_maximumContentOffset();
    EXPECT_EQ(end, (GRPoint{0, 20 * 44 + 64 + 49 - 480.0}));
    list->setContentOffset(end);
    EXPECT_EQ(inWindow(*list, 19).maxY(), 480 - 49);
    list->setLaysOutVisibleRowsOnly(true);
    const auto shown = list->indexPathsForVisibleRows();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), UXIndexPath::indexPathForRowInSection(19, 0));
    EXPECT_LT(inWindow(*list, shown.front().row).y(), 64) << "the first one shown lies under the navigation bar";
}

// A plain controller's view lies under a translucent bar, and what is pinned to its safe area
// starts below the bar; under an opaque bar the view itself starts below it.
TEST_F(UXBarsAndInsetsTests, ViewsKeepClearOfTheBarsThroughTheSafeAreaOrBelowAnOpaqueBar)
{
    auto root = UXView::initWithFrame({0, 0, 320, 480});
    auto pinned = UXView::initWithFrame({});
    pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(pinned);
    UXLayoutConstraint::activateConstraints({pinned->topAnchor().constraintEqualToAnchor(root->safeAreaLayoutGuide()->topAnchor()),
                                             pinned->bottomAnchor().constraintEqualToAnchor(root->safeAreaLayoutGuide()->bottomAnchor()),
                                             pinned->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
                                             pinned->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor())});
    auto controller = show(root, true, true);
    EXPECT_EQ(root->frame(), (GRRect{0, 0, 320, 480})) << "under the translucent bars";
    EXPECT_EQ(root->safeAreaInsets(), (UXEdgeInsets{64, 0, 49, 0}));
    EXPECT_EQ(pinned->frame(), (GRRect{0, 64, 320, 480 - 64 - 49})) << "pinned to the safe area";
    EXPECT_EQ(navigation_->view()->safeAreaInsets(), (UXEdgeInsets{20, 0, 49, 0})) << "the bar covers what it holds, not itself";
    navigation_->navigationBar()->setTranslucent(false);
    navigation_->view()->setNeedsLayout();
    window_->layoutIfNeeded();
    EXPECT_EQ(root->frame(), (GRRect{0, 64, 320, 480 - 64})) << "below the opaque bar";
    EXPECT_EQ(pinned->frame(), (GRRect{0, 0, 320, 480 - 64 - 49}));
}

// A vertical collection lies below the bar at offset 0; a sideways one is not moved down.
TEST_F(UXBarsAndInsetsTests, AVerticalCollectionStartsBelowTheBar)
{
    for (bool horizontal : {false, true}) {
        auto collection = UXCollectionView::initWithFrame({0, 0, 320, 480}, horizontal);
        show(collection, true, false);
        EXPECT_EQ(collection->adjustedContentInset().top, horizontal ? 0 : 64) << horizontal;
        EXPECT_EQ(collection->convertPointToView({0, 0}, window_.get()).y, horizontal ? 0 : 64) << horizontal;
    }
}

// A scrolling view's delegate hears each change of its adjusted content inset, whether its own inset
// or the bars' part changed, and only a change: an inset set again, or a bar that covers it as before,
// tells nothing.
TEST_F(UXBarsAndInsetsTests, TheScrollDelegateHearsEachChangeOfTheAdjustedInset)
{
    struct Heard : UXScrollViewDelegate, KQObject {
        std::vector<UXEdgeInsets> insets;
        std::function<UXEdgeInsets()> read;
        void scrollViewDidChangeAdjustedContentInset(UXView&) override { insets.push_back(read()); }
    };
    auto scroll = UXScrollView::initWithFrame({0, 0, 320, 480});
    auto collection = UXCollectionView::initWithFrame({0, 0, 320, 480}, false);
    for (bool isCollection : {false, true}) {
        auto heard = std::make_shared<Heard>();
        std::shared_ptr<UXView> view;
        if (isCollection) {
            collection->setDelegate(heard);
            heard->read = [&] { return collection->adjustedContentInset(); };
            view = collection;
        } else {
            scroll->setDelegate(heard);
            scroll->setAlwaysBounceVertical(true);
            heard->read = [&] { return scroll->adjustedContentInset(); };
            view = scroll;
        }
        auto setInset = [&](UXEdgeInsets inset) {
            if (isCollection) collection->setContentInset(inset);
            else scroll->setContentInset(inset);
        };
        setInset({0, 0, 40, 0});
        setInset({0, 0, 40, 0});
        show(view, true, false);
        window_->layoutIfNeeded();
        navigation_->navigationBar()->setTranslucent(false);
        navigation_->view()->setNeedsLayout();
        window_->layoutIfNeeded();
        EXPECT_EQ(heard->insets, (std::vector<UXEdgeInsets>{{0, 0, 40, 0}, {64, 0, 40, 0}, {0, 0, 40, 0}})) << isCollection;
    }
}

// A presented controller fills the screen in the style it asks for, and its view lays out inside it:
// a table in a presented navigation controller starts below that controller's bar.
TEST_F(UXBarsAndInsetsTests, APresentedSheetFillsTheScreenItsStyleGives)
{
    struct Case {
        const char* name;
        GRSize screen;
        int64_t style;
        GRRect frame;
    };
    const Case cases[] = {
        {"full screen", {320, 480}, 0, {0, 0, 320, 480}},
        {"a form sheet on a phone fills it", {320, 480}, 2, {0, 0, 320, 480}},
        {"a page sheet on a phone fills it", {320, 480}, 1, {0, 0, 320, 480}},
        {"a form sheet on a wide screen, centred", {1024, 768}, 2, {(1024 - 540) / 2.0, (768 - 620) / 2.0, 540, 620}},
    };
    for (const auto& c : cases) {
        UXScreenTesting::configureMainScreen(c.screen, 1);
        window_ = UXWindow::initWithFrame({{0, 0}, c.screen});
        auto presenter = show(UXView::initWithFrame({{0, 0}, c.screen}), false, false);
        auto list = table();
        auto sheet = UXViewController::init();
        sheet->setView(list);
        auto navigation = UXNavigationController::initWithRootViewController(sheet);
        navigation->setModalPresentationStyle(c.style);
        presenter->presentViewControllerAnimatedCompletion(navigation, false, nullptr);
        runUntilIdle();
        window_->layoutIfNeeded();
        EXPECT_EQ(navigation->view()->frame(), c.frame) << c.name;
        EXPECT_EQ(list->frame(), (GRRect{{0, 0}, c.frame.size})) << c.name << ": its view within it";
        const double barBottom = c.frame.y() > 0 ? 44 : 64;  // a sheet away from the top has no status bar over it
        EXPECT_EQ(inWindow(*list, 0).y(), c.frame.y() + barBottom) << c.name << ": the first row below its bar";
    }
}

// A translucent bar's tint hides what scrolls under it but for a trace, so its title stays readable.
TEST_F(UXBarsAndInsetsTests, ATranslucentBarCoversWhatScrollsUnderIt)
{
    auto content = UXView::initWithFrame({0, 0, 320, 480});
    content->setBackgroundColor(UXColor::blackColor());
    auto controller = show(content, true, false);
    controller->navigationItem()->setTitle("Title");
    const auto picture = UXViewPictureImage(*window_);
    const auto& bitmap = *picture->bitmap();
    const uint8_t* p = bitmap.pixels.data() + (size_t(40) * bitmap.width + 10) * 4;
    EXPECT_GT(p[1], 200) << "the bar, over black content, is still nearly its own light grey";
}

// A tab bar's background view of its own (first, across the bar, holding a backdrop) stands in for the
// bar's fill, dark or light by the backdrop's style; a bar with none draws its own by its bar style.
TEST_F(UXBarsAndInsetsTests, ATabBarsOwnBackgroundViewDrawsItsBackdropInPlaceOfTheBarsFill)
{
    struct Case {
        const char* name;
        std::optional<int64_t> backdropStyle;
        int64_t barStyle;
        bool dark;
    };
    const Case cases[] = {
        {"a dark backdrop of the bars' family", 11050, 0, true},
        {"a light backdrop of the bars' family", 10060, 0, false},
        {"an older dark backdrop", 2030, 0, true},
        {"no background view, default style", std::nullopt, 0, false},
        {"no background view, black style", std::nullopt, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = UXView::initWithFrame({0, 0, 320, 480});
        // Under a dark bar the page is white and under a light one black, so the page cannot pass for the bar.
        content->setBackgroundColor(c.dark ? UXColor::whiteColor() : UXColor::blackColor());
        show(content, false, true);
        auto tabs = std::static_pointer_cast<UXTabBarController>(window_->rootViewController());
        auto bar = tabs->tabBar();
        bar->setBarStyle(c.barStyle);
        if (c.backdropStyle) {
            auto background = UXView::initWithFrame(bar->bounds());
            background->addSubview(UXBackdropView::initWithFramePrivateStyle(bar->bounds(), *c.backdropStyle));
            bar->insertSubviewAtIndex(background, 0);
        }
        window_->layoutIfNeeded();
        const auto picture = UXViewPictureImage(*window_);
        const auto& bitmap = *picture->bitmap();
        const int green = bitmap.pixels[(size_t(470) * bitmap.width + 300) * 4 + 1];
        if (c.dark)
            EXPECT_LT(green, 90);
        else
            EXPECT_GT(green, 190);
    }
}

// An empty background image and a hidden shadow leave a tab bar see-through: the page shows where the
// bar's fill and its top hairline would be.
TEST_F(UXBarsAndInsetsTests, ATabBarWithAnEmptyBackgroundImageAndNoShadowShowsThePageBeneath)
{
    for (const bool seeThrough : {false, true}) {
        SCOPED_TRACE(seeThrough ? "see-through" : "standard");
        auto content = UXView::initWithFrame({0, 0, 320, 480});
        content->setBackgroundColor(UXColor::blackColor());
        show(content, false, true);
        auto bar = std::static_pointer_cast<UXTabBarController>(window_->rootViewController())->tabBar();
        if (seeThrough) {
            bar->setBackgroundImage(UXImage::imageWithOperations({1, 1}, 1, false, {}));
            bar->_setHidesShadow(true);
        }
        window_->layoutIfNeeded();
        const auto picture = UXViewPictureImage(*window_);
        const auto& bitmap = *picture->bitmap();
        auto green = [&](double y) {
            return int(bitmap.pixels[(size_t(bar->convertPointToView({0, y}, nullptr).y) * bitmap.width + 300) * 4 + 1]);
        };
        if (seeThrough) {
            EXPECT_LT(green(20), 20) << "the black page, not the bar's light fill";
            EXPECT_LT(green(0), 20) << "no hairline";
        } else {
            EXPECT_GT(green(20), 190);
        }
    }
}

// Text under a translucent bar, a tab bar or a backdrop keeps no more than a soft shape: its pixels
// there differ from one another by little more than rounding, where a flat tint alone leaves each
// letter sharp.
TEST_F(UXBarsAndInsetsTests, TextUnderABarsBackdropIsOnlyASoftShape)
{
    struct Case {
        const char* name;
        GRRect text;  // where the text lies, under the bar
        std::function<void(UXView& content)> cover;
        bool barFirst = false;
    };
    const Case cases[] = {
        {"navigation bar", {10, 24, 200, 36}, [](UXView&) {}},
        {"tab bar", {10, 436, 200, 36}, [](UXView&) {}},
        {"backdrop view", {10, 200, 200, 36}, [](UXView& content) {
             auto backdrop = UXBackdropView::initWithFramePrivateStyle({0, 190, 320, 56}, 2010);
             content.addSubview(backdrop);
         }},
        // The tab's page goes under a bar made before it, so the bar's own backdrop covers what scrolls there.
        {"tab bar with its own backdrop, made before its tabs", {10, 436, 200, 36}, [](UXView&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = UXView::initWithFrame({0, 0, 320, 480});
        content->setBackgroundColor(UXColor::whiteColor());
        auto label = UXLabel::initWithFrame(c.text);
        label->setText("HIDDEN UNDER THE BAR");
        label->setFont(UXFont::systemFontOfSizeWeight(20, UXFontWeight::Bold));
        content->addSubview(label);
        c.cover(*content);
        show(content, true, true, c.barFirst);
        if (c.barFirst) {
            auto bar = std::static_pointer_cast<UXTabBarController>(window_->rootViewController())->tabBar();
            auto background = UXView::initWithFrame(bar->bounds());
            background->addSubview(UXBackdropView::initWithFramePrivateStyle(bar->bounds(), 11050));
            bar->insertSubviewAtIndex(background, 0);
            window_->layoutIfNeeded();
        }
        const auto picture = UXViewPictureImage(*window_);
        const auto& bitmap = *picture->bitmap();
        // The largest step from a pixel to the next, across or down: a letter's edge is a sharp one.
        auto green = [&](int x, int y) { return int(bitmap.pixels[(size_t(y) * bitmap.width + size_t(x)) * 4 + 1]); };
        int step = 0;
        for (int y = int(c.text.minY()); y < int(c.text.maxY()); ++y)
            for (int x = int(c.text.minX()); x < int(c.text.maxX()); ++x)
                step = std::max({step, std::abs(green(x + 1, y) - green(x, y)), std::abs(green(x, y + 1) - green(x, y))});
        EXPECT_LE(step, 4) << "the letters' edges show through";
    }
}

}  // namespace
