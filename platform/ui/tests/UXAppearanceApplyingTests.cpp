// A program's appearance values reach its views as they enter a window and when the values change;
// a value set on the view itself keeps its own.

#include <gtest/gtest.h>

#include <functional>

#include "platform/fs/KQBitmapStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXAppearanceApplying.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTextInputTraits.h"

namespace {

// A container class of our own, which appearance values may name.
class UXAppearanceBox : public UXView {
    // The case "inside its container only" names this class as the container, so a label in a box
    // matches and a label beside the box does not.
    KQ_CLASS(UXAppearanceBox, UXView)

public:
    static std::shared_ptr<UXAppearanceBox> init()
    {
        // The constructor is protected, which std::make_shared could not reach, so the object is
        // made with new and set up in a second step.
        auto box = std::shared_ptr<UXAppearanceBox>(new UXAppearanceBox());
        box->_initWithFrame({0, 0, 100, 100});
        return box;
    }

protected:
    UXAppearanceBox() = default;
};

// A page class of its own lets a value be limited to what lies inside this view controller; the
// table case names it as a container although it is not a view.
class UXAppearancePage : public UXViewController {
    KQ_CLASS(UXAppearancePage, UXViewController)

public:
    static std::shared_ptr<UXAppearancePage> init()
    {
        auto page = std::shared_ptr<UXAppearancePage>(new UXAppearancePage());
        page->_initWithLayoutNameBundle(std::nullopt, nullptr);
        return page;
    }

protected:
    UXAppearancePage() = default;
};

// One row, whose cell carries a switch.
class OneRow : public UXTableViewDataSource {
public:
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 1; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override
    {
        // No colour is set on the cell or the switch, so any red found on them later came from the
        // appearance values.
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->setText("Row");
        cell->setAccessoryView(UXSwitch::init());
        return cell;
    }
};

// Upcasts the colour to the object type that KQValue is built from; numbers and flags are passed
// to setValueForKey directly.
KQValue colour(const UXColorRef& color) { return KQValue(std::static_pointer_cast<const KQObject>(color)); }

class UXAppearanceApplyingTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        // The screen is set up before the window is made, at 320 by 480. The drawing test reads
        // pixels by these coordinates, for example row 470, ten above the bottom edge.
        UXScreenTesting::configureMainScreen({320, 480}, 1);
        window_ = UXWindow::initWithFrame({0, 0, 320, 480});
        window_->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Done before the base class tears its environment down.
        UXReleasePictureCaches();
        KQTestEnvironment::TearDown();
    }
    // `content` as the view of a page in a navigation controller, the window's root.
    std::shared_ptr<UXNavigationController> show(const std::shared_ptr<UXView>& content)
    {
        auto controller = UXAppearancePage::init();
        controller->setView(content);
        auto navigation = UXNavigationController::initWithRootViewController(controller);
        window_->setRootViewController(navigation);
        // Lays out at once but does not run the loop. The entering test checks straight after this
        // call, so the values must arrive through entering the window and this layout alone.
        window_->layoutIfNeeded();
        return navigation;
    }
    std::shared_ptr<UXWindow> window_;
};

// Each case sets its values, makes its view outside a window, and says whether the view took them.
struct EnteringCase {
    const char* name;
    // Runs before the view is made, and the loop is run until idle in between.
    std::function<void()> set;
    std::function<std::shared_ptr<UXView>()> make;
    // Called twice: with an unrelated navigation controller before the view is in a window, where
    // it must be false, and with the real one afterwards, where it must be true. A value equal to
    // the default would therefore fail the first check.
    std::function<bool(UXNavigationController&, UXView&)> took;
};

const UXColorRef& red()
{
    // Made on the first call and kept, so a case's setter and its check use the same colour
    // object.
    static const UXColorRef color = UXColor::redColor();
    return color;
}

std::vector<EnteringCase> enteringCases()
{
    // The list holds only names and functions; no view is made and no value set until a case is
    // run. That matters because the list is also built just to be counted.
    return {
        {"a label's text colour", [] { UXAppearance::setValueForKey(UXLabel::kqClass(), {}, "textColor", colour(red())); },
         [] { return UXLabel::initWithFrame({0, 0, 50, 20}); },
         [](UXNavigationController&, UXView& label) { return UXColorEqual(static_cast<UXLabel&>(label).textColor(), red()); }},
        {"inside its container only",
         [] { UXAppearance::setValueForKey(UXLabel::kqClass(), {UXAppearanceBox::kqClass()}, "textColor", colour(red())); },
         [] {
             auto content = UXView::initWithFrame({0, 0, 320, 480});
             auto box = UXAppearanceBox::init();
             box->addSubview(UXLabel::initWithFrame({0, 0, 50, 20}));
             content->addSubview(box);
             content->addSubview(UXLabel::initWithFrame({0, 200, 50, 20}));
             return content;
         },
         [](UXNavigationController&, UXView& content) {
             // The indexes follow the order of the addSubview calls: the box is first, with its
             // label as its only child, and the loose label is second.
             auto inside = kq::as<UXLabel>(content.subviews()[0]->subviews()[0]);
             auto outside = kq::as<UXLabel>(content.subviews()[1]);
             // The label outside the box must still have its default black, which shows that the
             // container limits the value.
             return UXColorEqual(inside->textColor(), red()) && UXColorEqual(outside->textColor(), UXColor::blackColor());
         }},
        {"a table's row and its switch, held outside the tree, inside the page",
         [] {
             // The cell and switch values apply only inside the page, while the separator colour
             // below names no container and so applies to any table.
             UXAppearance::setValueForKey(UXTableViewCell::kqClass(), {UXAppearancePage::kqClass()}, "backgroundColor", colour(red()));
             UXAppearance::setValueForKey(UXSwitch::kqClass(), {UXAppearancePage::kqClass()}, "onTintColor", colour(red()));
             UXAppearance::setValueForKey(UXTableView::kqClass(), {}, "separatorColor", colour(red()));
         },
         [] {
             // Static, so the data source outlives the table whatever kind of hold the table has
             // on it.
             static const auto rows = std::make_shared<OneRow>();
             auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Grouped);
             table->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(rows));
             // Asks for the row while the table has no window, so a cell made that early is
             // covered too.
             table->cellForRowAtIndexPath({0, 0});
             return table;
         },
         [](UXNavigationController&, UXView& view) {
             auto& table = static_cast<UXTableView&>(view);
             auto cell = table.cellForRowAtIndexPath({0, 0});
             // A missing cell leaves this null, and the check below then returns false instead of
             // reading through it.
             auto toggle = cell ? kq::as<UXSwitch>(cell->accessoryView()) : nullptr;
             return toggle && UXColorEqual(cell->backgroundColor(), red()) && UXColorEqual(toggle->onTintColor(), red()) &&
                    UXColorEqual(table._appearanceSeparatorColor(), red());
         }},
        {"the navigation controller's bar and its title",
         [] {
             UXAppearance::setValueForKey(UXNavigationBar::kqClass(), {}, "barStyle", int64_t(1));
             // Given as a dictionary with a string key but read back as a field of the bar's title
             // attributes, so the conversion between the two is tested as well.
             UXAppearance::setValueForKey(UXNavigationBar::kqClass(), {}, "titleTextAttributes", KQDictionary{{"foregroundColor", colour(red())}});
         },
         [] { return UXView::initWithFrame({0, 0, 320, 480}); },
         [](UXNavigationController& navigation, UXView&) {
             // The bar belongs to the navigation controller, not to the page's view, which is why
             // each check is handed both.
             const auto& bar = navigation.navigationBar();
             return bar->barStyle() == 1 && UXColorEqual(bar->titleTextAttributes().foregroundColor, red());
         }},
        {"a text field's keyboard, inside a navigation controller",
         [] { UXAppearance::setValueForKey(UXTextField::kqClass(), {UXNavigationController::kqClass()}, "keyboardAppearance", int64_t(1)); },
         [] { return UXTextField::init(); },
         [](UXNavigationController&, UXView& field) {
             // Read through the field's input traits, where the plain number 1 set above must come
             // back as the dark keyboard.
             return UXTextFieldInputTraits(static_cast<UXTextField&>(field)).keyboardAppearance == UXKeyboardAppearanceDark;
         }},
    };
}

// The parameter is an index into enteringCases(), so the test rebuilds the list and picks its case
// from it.
class UXAppearanceEnteringTests : public UXAppearanceApplyingTests, public ::testing::WithParamInterface<size_t> {};

TEST_P(UXAppearanceEnteringTests, AViewTakesTheValuesForItsClassAndContainersAsItEntersAWindow)
{
    const auto c = enteringCases()[GetParam()];
    // The test's own name carries only the index; this adds the readable name to a failure
    // message.
    SCOPED_TRACE(c.name);
    c.set();
    // Lets the change be handled while the view does not exist yet, so what the view shows later
    // can only come from its entering the window.
    runUntilIdle();
    auto view = c.make();
    // Never put in a window, so its bar stands for one that has taken no values; the bar case
    // needs it to be false at first.
    auto elsewhere = UXNavigationController::initWithRootViewController(nullptr);
    EXPECT_FALSE(c.took(*elsewhere, *view)) << "not before it is in a window";
    auto navigation = show(view);
    EXPECT_TRUE(c.took(*navigation, *view));
}

// The end of the range is excluded: five cases give the indexes 0 to 4. A case added to the list
// is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, UXAppearanceEnteringTests, ::testing::Range(size_t(0), enteringCases().size()));

TEST_F(UXAppearanceApplyingTests, ViewsInAWindowTakeChangedValuesButKeepWhatWasSetOnThem)
{
    auto content = UXView::initWithFrame({0, 0, 320, 480});
    auto plain = UXLabel::initWithFrame({0, 100, 50, 20});
    auto own = UXLabel::initWithFrame({0, 200, 50, 20});
    // Set before the label enters the window, so it has to survive both the entry and every later
    // change.
    own->setTextColor(UXColor::systemBlueColor());
    content->addSubview(plain);
    content->addSubview(own);
    auto navigation = show(content);
    // The opposite of the value set in the loop below, and set when the bar is already in the
    // window.
    navigation->navigationBar()->setTranslucent(false);
    // Two rounds are needed: in the second the plain label already shows red from the first, and
    // must still turn green. A value that came from appearance must not count as the view's own.
    for (const UXColorRef& color : std::vector<UXColorRef>{UXColor::redColor(), UXColor::systemGreenColor()}) {
        UXAppearance::setValueForKey(UXLabel::kqClass(), {}, "textColor", colour(color));
        UXAppearance::setValueForKey(UXNavigationBar::kqClass(), {}, "translucent", true);
        EXPECT_FALSE(UXColorEqual(plain->textColor(), color)) << "on the next turn, once for every change of this one";
        runUntilIdle();
        EXPECT_TRUE(UXColorEqual(plain->textColor(), color));
        EXPECT_TRUE(UXColorEqual(own->textColor(), UXColor::systemBlueColor())) << "its own colour wins";
        EXPECT_FALSE(navigation->navigationBar()->isTranslucent()) << "the bar's own setting wins";
    }
    // A view that leaves the window and comes back takes them again, its own colour still its own.
    plain->removeFromSuperview();
    // Black is also what a label shows when no value reaches it, so setting a colour counts as the
    // view's own even when it equals the default.
    plain->setTextColor(UXColor::blackColor());
    UXAppearance::setValueForKey(UXLabel::kqClass(), {}, "textColor", colour(UXColor::redColor()));
    // The change is handled while the label is outside the window, so only its return could turn
    // it red. The check after addSubview runs without another turn of the loop.
    runUntilIdle();
    content->addSubview(plain);
    EXPECT_TRUE(UXColorEqual(plain->textColor(), UXColor::blackColor()));
}

// A tab bar's tint (its selected item's ink) reaches it as its controller enters a window and again when
// the value changes; a tint the program set on the bar itself stays.
TEST_F(UXAppearanceApplyingTests, ATabBarTakesItsTintAsItEntersAWindowAndWhenItChanges)
{
    UXAppearance::setValueForKey(UXTabBar::kqClass(), {}, "tintColor", colour(UXColor::redColor()));
    runUntilIdle();
    auto tabs = UXTabBarController::init();
    tabs->setViewControllers({UXViewController::init()}, {});
    // Asking for the bar here also makes sure it exists before its controller enters the window.
    EXPECT_FALSE(UXColorEqual(tabs->tabBar()->tintColor(), UXColor::redColor())) << "not before it is in a window";
    window_->setRootViewController(tabs);
    window_->layoutIfNeeded();
    EXPECT_TRUE(UXColorEqual(tabs->tabBar()->tintColor(), UXColor::redColor()));
    UXAppearance::setValueForKey(UXTabBar::kqClass(), {}, "tintColor", colour(UXColor::systemGreenColor()));
    // The bar is already in the window, so this change reaches it on a turn of the loop, not
    // through an entry.
    runUntilIdle();
    EXPECT_TRUE(UXColorEqual(tabs->tabBar()->tintColor(), UXColor::systemGreenColor()));
    // Set after the bar has twice taken a tint from appearance; the program's own value must
    // replace that and then hold against the next change to red.
    tabs->tabBar()->setTintColor(UXColor::systemOrangeColor());
    UXAppearance::setValueForKey(UXTabBar::kqClass(), {}, "tintColor", colour(UXColor::redColor()));
    runUntilIdle();
    EXPECT_TRUE(UXColorEqual(tabs->tabBar()->tintColor(), UXColor::systemOrangeColor())) << "its own tint wins";
}

// A program's dark bars draw dark, their titles white (the fitness app's bars over its dark pages).
TEST_F(UXAppearanceApplyingTests, DarkBarsByAppearanceDrawDarkWithTheirTitleReadable)
{
    UXAppearance::setValueForKey(UXNavigationBar::kqClass(), {}, "barStyle", int64_t(1));
    UXAppearance::setValueForKey(UXTabBar::kqClass(), {}, "barStyle", int64_t(1));
    runUntilIdle();
    auto page = UXViewController::init();
    page->setView(UXView::initWithFrame({0, 0, 320, 480}));
    // The page behind the bars is black too, so the white title is the one thing expected to be
    // bright.
    page->view()->setBackgroundColor(UXColor::blackColor());
    // Wide letters with many strokes, so that the single row of pixels scanned below is sure to
    // cross some of them.
    page->navigationItem()->setTitle("MMMMMMMM");
    auto navigation = UXNavigationController::initWithRootViewController(page);
    auto tabs = UXTabBarController::init();
    tabs->setViewControllers({navigation}, {});
    tabs->tabBar();
    window_->setRootViewController(tabs);
    window_->layoutIfNeeded();
    const auto picture = UXViewPictureImage(*window_);
    const auto& bitmap = *picture->bitmap();
    // Four bytes a pixel, with green second. In a bitmap 320 wide, (5, 30) is pixel 30 * 320 + 5 =
    // 9605, so its green is byte 9605 * 4 + 1 = 38421.
    auto green = [&](int x, int y) { return int(bitmap.pixels[(size_t(y) * bitmap.width + size_t(x)) * 4 + 1]); };
    // Sampled five pixels from the left edge, clear of the centred title, so this is the bar's own
    // colour.
    EXPECT_LT(green(5, 30), 60) << "the navigation bar";
    EXPECT_LT(green(5, 470), 60) << "the tab bar";
    int brightest = 0;
    // Scans 80 pixels around the middle, x = 160, where the title is centred. Which of them fall
    // on a stroke depends on the font, so only the brightest counts; a dark title would leave it
    // low.
    for (int x = 120; x < 200; ++x) brightest = std::max(brightest, green(x, 42));
    EXPECT_GT(brightest, 200) << "the title, white on the dark bar";
}

}  // namespace
