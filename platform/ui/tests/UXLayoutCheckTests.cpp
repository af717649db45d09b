// The layout check of pictures: small screens, each with one fault a person
// would see (or none), printed as a picture's view tree and checked.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs/KQBitmapStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXLayoutCheck.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXSearchBar.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTextView.h"
#include "platform/ui/UXViewTree.h"

namespace {

// Serves a table as both data source and delegate. With rows of a fixed 44 points, row n starts at
// 44 x n in the content, which lets the cases below work out which rows lie under a bar; thirty
// rows make 1320 points, about twice the window's height.
class Rows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    explicit Rows(int64_t count) : count_(count) {}
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return count_; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override
    {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }

private:
    int64_t count_;
};

// A full-screen table of thirty rows at an offset, with an inset.
std::shared_ptr<UXTableView> rowsTable(const std::shared_ptr<Rows>& rows, GRPoint offset, UXEdgeInsets inset = {})
{
    // The table does not keep its delegate alive, so the caller has to hold `rows` for as long as
    // the table is used.
    auto table = UXTableView::initWithFrameStyle({0, 0, 375, 667}, UXTableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setContentInset(inset);
    // An offset equal to minus the top inset is the table at rest; a larger one is a table
    // somebody scrolled. The check treats the two differently, so cases choose the offset with
    // care.
    table->setContentOffset(offset);
    return table;
}

// A label whose frame is its text's size, at `origin`.
std::shared_ptr<UXLabel> sizedLabel(const std::string& text, GRPoint origin)
{
    auto label = UXLabel::initWithFrame({});
    label->setText(text);
    // Asking with width 0 gives the size without wrapping, so the text fits its frame exactly and
    // the label cannot break the rule about text fitting. Changing the font afterwards makes this
    // frame out of date, and it has to be measured again.
    const GRSize size = label->sizeThatFits({0, 0});
    label->setFrame({origin, size});
    return label;
}

// Builds one small screen at a time and turns the check's findings into pairs of a rule number and
// a short name. findings() checks the tree of the live window; pictureFindings() writes a picture
// and checks the tree stored beside it, which also tells what ink each view left. Being sets, the
// results depend neither on the order of the findings nor on how many views of one name share a
// fault.
class UXLayoutCheckTests : public KQTestEnvironment {
public:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        // The screen gets the same 375 x 667 as the windows made by fresh(), and it has to be set
        // before the first window is created.
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        fresh();
    }

    // A new window and an empty white page.
    void fresh()
    {
        // Both members are replaced, so nothing a former case added to its page or window reaches
        // the next one. What is in kept_ stays.
        window_ = UXWindow::initWithFrame({0, 0, 375, 667});
        page_ = UXViewController::init();
        // White is the ground the ink rules compare with: a case that wants a text to vanish only
        // has to draw it white.
        page_->view()->setBackgroundColor(UXColor::whiteColor());
    }

    // The page in a navigation controller (with a tab bar controller around it when asked) as the window's root.
    void showInNavigation(bool inTabs = false)
    {
        auto navigation = UXNavigationController::initWithRootViewController(page_);
        // Every page shown this way is called "Page" at first. A case that needs another title has
        // to set it after this call, or it is overwritten here.
        page_->navigationItem()->setTitle("Page");
        if (inTabs) {
            auto tabs = UXTabBarController::init();
            tabs->setViewControllers({navigation}, {UXTabBarItem::initWithTitleImage("Tab", nullptr)});
            tabs->tabBar();
            window_->setRootViewController(tabs);
        } else {
            window_->setRootViewController(navigation);
        }
        // Gives the bars their frames: the navigation bar covers 0 to 64 and, with tabs, the tab
        // bar 618 to 667. The positions in the cases are chosen around these edges.
        window_->layoutIfNeeded();
    }

    void showAlone()
    {
        // With no bars on the screen, the rules about content under a bar have nothing to report,
        // so a case can test another rule by itself.
        window_->setRootViewController(page_);
        window_->layoutIfNeeded();
    }

    // (rule, a part of the view's name) of each finding.
    std::set<std::pair<int, std::string>> findings(const std::vector<std::string>& names, const std::set<std::string>& keys = {})
    {
        // Laid out again because a case may have changed the page after showing it. This function
        // does not start a new page: the caller runs fresh() first.
        window_->layoutIfNeeded();
        tree_ = UXViewTreeText(*window_);
        std::set<std::pair<int, std::string>> out;
        for (const auto& finding : UXCheckLayoutOfTree(tree_, keys)) {
            // A finding on a view that no name matches stays in the result as "?", so an
            // unexpected one makes the comparison fail instead of being dropped.
            std::string named = "?";
            // The loop does not stop at the first match: where two names fit the same view, the
            // later in the list wins.
            for (const auto& name : names)
                if (finding.view.find(name) != std::string::npos) named = name;
            out.insert({finding.rule, named});
        }
        return out;
    }

    // (rule, a part of the view's name) of each finding in the tree of a picture of the screen `build` makes
    // (a covered or blank page is named "current").
    std::set<std::pair<int, std::string>> pictureFindings(const std::function<void(UXLayoutCheckTests&)>& build,
                                                          const std::vector<std::string>& names, const std::set<std::string>& keys = {})
    {
        // Unlike findings(), this one starts the new page itself and then runs the case's builder,
        // so callers pass the builder and do not call fresh().
        fresh();
        build(*this);
        // Layout has to follow the builder, since several cases push a page, add a view or present
        // an alert as their last step.
        window_->layoutIfNeeded();
        std::string error;
        const std::string picture = root() + "/case.png";
        EXPECT_TRUE(UXWriteViewPNG(*window_, picture, error)) << error;
        // Read back from disk rather than made from the window, because the file holds what the
        // picture writer saw while drawing, and the ink rules need that.
        std::ifstream in(UXViewTreePathForPicture(picture));
        std::stringstream text;
        text << in.rdbuf();
        tree_ = text.str();
        std::set<std::pair<int, std::string>> found;
        for (const auto& finding : UXCheckLayoutOfTree(tree_, keys)) {
            // Rules 7 and 11 judge the page as a whole, not a single view, so they get a fixed
            // name. A name from the list that matches the finding still replaces it.
            std::string named = finding.rule == 7 || finding.rule == 11 ? "current" : "?";
            for (const auto& name : names)
                if (finding.view.find(name) != std::string::npos) named = name;
            found.insert({finding.rule, named});
        }
        return found;
    }

    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<UXViewController> page_;
    // The tree last checked. It is a member so that a failing comparison can print the very text
    // the findings came from.
    std::string tree_;
    // Holds objects the views do not own, such as table delegates and a controller whose view
    // alone is in the window. As shared pointers to void they can be of different types, and each
    // is still destroyed as its own type. fresh() does not empty the list, so they live as long as
    // the fixture.
    std::vector<std::shared_ptr<void>> kept_;
};

}  // namespace

// Runs one table of screens through the live tree. Faulty screens stand next to similar ones
// without a fault, so a rule that reports too much fails here just as one that reports too little.
// Rules that need ink are tested with pictures further down.
TEST_F(UXLayoutCheckTests, EachRuleFindsItsFaultAndAScreenWithoutOneHasNoFinding)
{
    // The builder both fills the page and chooses how it is shown, alone or inside bars; the
    // expected set is empty for a screen with no fault.
    struct Case {
        const char* name;
        std::function<void(UXLayoutCheckTests&)> build;
        std::set<std::pair<int, std::string>> expected;
    };
    // A reference to the member, not a copy of the pointer: fresh() puts a new page there before
    // each case, and the builders, written once up front, must add to the new one.
    auto& page = page_;
    // One data source serves the table cases and lives until the test ends, longer than the tables
    // that use it.
    auto rows = std::make_shared<Rows>(30);
    const std::vector<Case> cases = {
        {"labels sized to their texts below the bar",
         [&](UXLayoutCheckTests& t) {
             // Both labels start below the bar's edge at 64, and the 30 points between them are
             // more than a line's height, so they touch neither the bar nor each other.
             page->view()->addSubview(sizedLabel("Title", {16, 80}));
             page->view()->addSubview(sizedLabel("Value", {16, 110}));
             t.showInNavigation();
         },
         {}},
        {"a label under the navigation bar",
         [&](UXLayoutCheckTests& t) {
             // Starting at 30 with a line about 20 high, the label ends near 50, wholly behind the
             // bar, and no scroll view could bring it out.
             page->view()->addSubview(sizedLabel("Hidden", {16, 30}));
             t.showInNavigation();
         },
         {{1, "Hidden"}}},
        {"the first row of a table at rest under the bar (no inset)",
         [&](UXLayoutCheckTests& t) {
             auto table = rowsTable(rows, {0, 0});
             // Without the automatic adjustment the content starts at the window's top: row 0
             // covers 0 to 44, behind the bar, and the table is already at rest, so scrolling
             // cannot reveal it for good.
             table->setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior::Never);
             page->view()->addSubview(table);
             t.showInNavigation();
         },
         // The cells under the bar; their labels are not named again.
         {{1, "UXTableViewCell"}}},
        {"rows the session scrolled under the bar",
         [&](UXLayoutCheckTests& t) {
             // Scrolled 200 points, row 4 (176 to 220 in the content) stands at -24 to 20 on the
             // screen. It is behind the bar because of the scrolling, so it is no fault.
             page->view()->addSubview(rowsTable(rows, {0, 200}));
             t.showInNavigation();
         },
         {}},
        {"rows inset below the bar and scrolling on under the tab bar",
         [&](UXLayoutCheckTests& t) {
             // The offset of -64 cancels the inset of 64: the table is at rest and row 0 starts
             // right at the bar's lower edge. Row 12 runs from 592 to 636 and so goes under the
             // tab bar at 618, but the bottom inset of 49 lets the last rows be scrolled clear of
             // it.
             page->view()->addSubview(rowsTable(rows, {0, -64}, {64, 0, 49, 0}));
             t.showInNavigation(true);
         },
         {}},
        {"a label at the bottom under the tab bar",
         [&](UXLayoutCheckTests& t) {
             // The tab bar starts at 618, so a label at 640 is behind it, and outside a scroll
             // view it stays there.
             page->view()->addSubview(sizedLabel("Footnote", {16, 640}));
             t.showInNavigation(true);
         },
         {{1, "Footnote"}}},
        {"a label with text and no height",
         [&](UXLayoutCheckTests& t) {
             // A height of 0 counts as text that does not fit, rule 2. A label with a height but
             // no width is left to rule 12, which the picture cases test.
             auto label = UXLabel::initWithFrame({108, 100, 32.8, 0});
             label->setText("Goal 12");
             page->view()->addSubview(label);
             t.showAlone();
         },
         {{2, "Goal 12"}}},
        {"a label narrower than its text that clips",
         [&](UXLayoutCheckTests& t) {
             auto label = UXLabel::initWithFrame({16, 100, 40, 21});
             label->setText("December 31, 2024");
             // The clipping mode is what makes the fault: the text stops without a sign that more
             // follows. The next case has the same text and frame with the default mode, whose
             // ellipsis gives that sign, and expects nothing.
             label->setLineBreakMode(UXLineBreakMode::ByClipping);
             page->view()->addSubview(label);
             t.showAlone();
         },
         {{2, "December"}}},
        {"a label narrower than its text that ends in an ellipsis",
         [&](UXLayoutCheckTests& t) {
             auto label = UXLabel::initWithFrame({16, 100, 40, 21});
             label->setText("December 31, 2024");
             page->view()->addSubview(label);
             t.showAlone();
         },
         {}},
        {"two lines in a label one line high",
         [&](UXLayoutCheckTests& t) {
             auto label = UXLabel::initWithFrame({16, 100, 200, 21});
             // With no limit on lines the break in the text makes two, which need about 40 points;
             // the frame has 21, so the second line is lost.
             label->setNumberOfLines(0);
             label->setText("7 hr 15 min\nTo 10:00 PM");
             page->view()->addSubview(label);
             t.showAlone();
         },
         {{2, "7 hr"}}},
        {"two labels drawn over each other",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Stand", {16, 100}));
             // Only 14 points to the right and 4 below the first label, so the glyphs run into
             // each other. The finding is on this one, the later drawn of the two.
             page->view()->addSubview(sizedLabel("Goal 12", {30, 104}));
             t.showAlone();
         },
         {{3, "Goal 12"}}},
        {"a value set close under its title by their baselines, and a label of spaces alone with no size",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Active Calories", {15, 164.44}));
             auto value = sizedLabel("318KCAL", {15, 182.25});
             value->setFont(UXFont::systemFontOfSize(30));
             // The font grew to 30 after the label was measured, so the frame is measured again.
             // Its top is 17.81 points below the title's, less than a line of about 20: the frames
             // overlap slightly, yet this must not count as one text drawn over another.
             value->setFrame({{15, 182.25}, value->sizeThatFits({0, 0})});
             page->view()->addSubview(value);
             // No width and a text, but a blank one: nothing a person could miss, so neither the
             // fitting rule nor another may report it.
             auto spaces = UXLabel::initWithFrame({16, 300, 0, 15});
             spaces->setText(" ");
             page->view()->addSubview(spaces);
             t.showAlone();
         },
         {}},
        {"the next page of a paging scroll view, wholly beside the window",
         [&](UXLayoutCheckTests& t) {
             auto pages = UXScrollView::initWithFrame({0, 0, 375, 667});
             pages->setContentSize({750, 667});
             pages->setPagingEnabled(true);
             // The second page starts at 375, the window's right edge, so none of it is in the
             // window. The content is 750 wide, so paging brings it in, and that makes it no
             // fault.
             auto next = UXView::initWithFrame({375, 0, 375, 667});
             next->setBackgroundColor(UXColor::whiteColor());
             pages->addSubview(next);
             page->view()->addSubview(pages);
             t.showAlone();
         },
         {}},
        {"two labels side by side",
         [&](UXLayoutCheckTests& t) {
             auto first = sizedLabel("Stand", {16, 100});
             page->view()->addSubview(first);
             // Placed from the first label's measured right edge plus 8 points, so the gap holds
             // whatever the font's widths are.
             page->view()->addSubview(sizedLabel("Goal 12", {first->frame().maxX() + 8, 100}));
             t.showAlone();
         },
         {}},
        {"labels under an opaque sheet over them",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Stand", {16, 100}));
             page->view()->addSubview(sizedLabel("Goal 12", {30, 104}));
             // The same two overlapping labels as above, but a sheet added after them hides both:
             // an overlap nobody sees is not reported.
             auto sheet = UXView::initWithFrame({0, 0, 375, 667});
             sheet->setBackgroundColor(UXColor::whiteColor());
             page->view()->addSubview(sheet);
             t.showAlone();
         },
         {}},
        {"a page under a sheet: its labels too wide for the window and drawn over each other are not seen",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(UXView::initWithFrame({0, 700, 375, 100}));
             // Starts 64 points left of the window, which would be a fault if it showed. The sheet
             // covers the window's whole area, so neither this label nor the overlap below it is
             // reported.
             page->view()->addSubview(sizedLabel("Hold Your Telvar over the Orvane Watch, and more text", {-64, 68}));
             page->view()->addSubview(sizedLabel("Stand", {16, 100}));
             page->view()->addSubview(sizedLabel("Goal 12", {30, 104}));
             auto sheet = UXView::initWithFrame({0, 0, 375, 667});
             sheet->setBackgroundColor(UXColor::blackColor());
             page->view()->addSubview(sheet);
             t.showAlone();
         },
         // Wholly below the window it is no more seen than under the sheet: it is still laid out of the window.
         {{4, "UXView (0, 700"}}},
        {"a button whose title label has no frame draws its title in its own rectangle",
         [&](UXLayoutCheckTests& t) {
             auto button = UXButton::initWithFrame({43, 483, 288, 30});
             button->setTitleForState("Start Pairing", UXControlState::Normal);
             // The title label has text and an empty frame, which for a label of its own would be
             // a fault. Here the button draws the title in its own 288 x 30 rectangle, so the
             // label's frame must be ignored.
             button->titleLabel()->setFrame({});
             page->view()->addSubview(button);
             t.showAlone();
         },
         {}},
        {"a table laid just below the window",
         [&](UXLayoutCheckTests& t) {
             // The top edge at 667 is exactly the window's bottom edge: touching it is not being
             // inside, so no part of the view shows.
             auto below = UXView::initWithFrame({0, 667, 375, 300});
             below->setBackgroundColor(UXColor::whiteColor());
             page->view()->addSubview(below);
             t.showAlone();
         },
         {{4, "UXView (0, 667"}}},
        {"a view cut at the window's edge, and one its clipping superview cuts away",
         [&](UXLayoutCheckTests& t) {
             // From 300 the view reaches 400, 25 points past the right edge. The second view is
             // 500 wide, but its parent clips it at 100, well inside the window, so it does not
             // count as leaving the window.
             page->view()->addSubview(UXView::initWithFrame({300, 10, 100, 20}));
             auto clip = UXView::initWithFrame({0, 100, 100, 100});
             clip->setClipsToBounds(true);
             clip->addSubview(UXView::initWithFrame({0, 0, 500, 20}));
             page->view()->addSubview(clip);
             t.showAlone();
         },
         {{4, "UXView (300, 10"}}},
        {"a row's label laid past the window's edge, which the row that clips cuts there",
         [&](UXLayoutCheckTests& t) {
             auto row = UXView::initWithFrame({0, 100, 375, 44});
             row->setClipsToBounds(true);
             // The stack starts at 290 and is 93 wide, so it ends at 383, 8 points past the
             // window. The row clips at 375, which makes this a text cut by its container, rule 8,
             // and not a view leaving the window, rule 4.
             auto stack = UXView::initWithFrame({290, 0, 93, 44});
             stack->addSubview(sizedLabel("Paired", {0, 12}));
             // The measured frame is replaced by one as wide as the stack, so the label itself
             // reaches past the clipping edge.
             stack->subviews().back()->setFrame({0, 12, 93, 20});
             row->addSubview(stack);
             page->view()->addSubview(row);
             t.showAlone();
         },
         // The stack is no content: its label says what is cut.
         {{8, "Paired"}}},
        {"a label a card that clips cuts inside the window, and one a scrolled table cuts",
         [&](UXLayoutCheckTests& t) {
             auto card = UXView::initWithFrame({16, 100, 60, 30});
             card->setClipsToBounds(true);
             // The card is 60 wide and the label starts at 4, leaving 56 points for a much longer
             // text; the card cuts the rest although it lies well inside the window.
             card->addSubview(sizedLabel("Sunday, 1 December", {4, 4}));
             page->view()->addSubview(card);
             // Ten points of row 0 are cut off at the table's top. The user can scroll them back,
             // so this cut is not reported, in contrast to the card's.
             auto table = rowsTable(rows, {0, 10});
             table->setFrame({0, 300, 375, 200});
             page->view()->addSubview(table);
             t.showAlone();
         },
         {{8, "Sunday"}}},
        {"a scroll view whose content starts under the bar even at rest, scrolled on",
         [&](UXLayoutCheckTests& t) {
             auto scroll = UXScrollView::initWithFrame({0, 0, 375, 667});
             scroll->setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior::Never);
             scroll->setContentSize({375, 1200});
             scroll->addSubview(sizedLabel("Footnote", {16, 100}));
             // The label stands at 100 in the content and at 20 on the screen, behind the bar.
             // Because the automatic adjustment is off, the content's start is behind the bar even
             // unscrolled, and this gets rule 9. The table scrolled by 200 above keeps the
             // adjustment and has no finding.
             scroll->setContentOffset({0, 80});
             page->view()->addSubview(scroll);
             t.showInNavigation();
         },
         {{9, "Footnote"}}},
        {"a label left of a scroll view's content, where it cannot scroll to",
         [&](UXLayoutCheckTests& t) {
             auto scroll = UXScrollView::initWithFrame({0, 100, 375, 300});
             scroll->setContentSize({375, 600});
             // Content starts at x 0 and scrolling cannot go before it, so a label at -70 stays
             // out of reach; unlike the paging case, it is reported.
             scroll->addSubview(sizedLabel("Goal 12", {-70, 20}));
             page->view()->addSubview(scroll);
             t.showAlone();
         },
         {{8, "Goal 12"}}},
        {"views hidden or faded out anywhere",
         [&](UXLayoutCheckTests& t) {
             auto hidden = UXView::initWithFrame({0, 700, 100, 100});
             // Hiding the parent hides its label too, so neither the position below the window nor
             // the child may be reported. The faded label and the hidden one with no size test the
             // same for a view's own alpha and hidden flag.
             hidden->setHidden(true);
             hidden->addSubview(sizedLabel("Under", {0, 0}));
             page->view()->addSubview(hidden);
             auto faded = sizedLabel("Faded", {0, 0});
             faded->setAlpha(0);
             page->view()->addSubview(faded);
             auto label = UXLabel::initWithFrame({16, 100, 0, 0});
             label->setText("No size but hidden");
             label->setHidden(true);
             page->view()->addSubview(label);
             t.showAlone();
         },
         {}},
    };
    for (const auto& c : cases) {
        fresh();
        c.build(*this);
        // The list holds more names than the expected sets use: "Stand", "Telvar" and "Start
        // Pairing" are there so that a wrong finding on them is printed by name and not as "?".
        EXPECT_EQ(findings({"Hidden", "UXTableViewCell", "Footnote", "Goal 12", "December", "7 hr", "UXView (0, 667",
                            "UXView (300, 10", "Stand", "UXView (0, 700", "Telvar", "Start Pairing", "Paired", "Sunday"}),
                  c.expected)
            << c.name << "\n"
            << tree_;
    }
}

TEST_F(UXLayoutCheckTests, AFindingNamesTheLineTheViewAndTheRule)
{
    // Written by hand, so the numbers are exact: the text needs 90.5 points and has 20, and no
    // truncates mark says that an ellipsis is drawn. The height of 21 holds the 20.1875 needed, so
    // the width alone is reported. The quotes escaped in the tree come out plain in the finding.
    const std::string tree = "UXWindow frame=(0, 0, 375, 667) alpha=1 hidden=0\n"
                             "  UXLabel frame=(16, 100, 20, 21) alpha=1 hidden=0 text=\"Clipped \\\"text\\\"\" font=17 "
                             "textSize=(90.5, 20.1875)\n";
    const auto found = UXCheckLayoutOfTree(tree);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(UXLayoutFindingText(found[0]),
              "line 2: UXLabel \"Clipped \"text\"\" (16, 100, 20, 21): rule 2 (text fits its label): its text needs 90.5 points in "
              "its font (17 points), its frame is 20 wide, and it is cut without an ellipsis");
}

TEST_F(UXLayoutCheckTests, TheTreeOfAPictureListsTheBarsWithWhatTheyShowAndWhatTheCheckReads)
{
    // Forty points are too few for the text, and the default mode ends it in an ellipsis; the tree
    // records that as truncates=1, which is what keeps the check from calling the text cut.
    auto label = UXLabel::initWithFrame({16, 80, 40, 21});
    label->setText("December 31");
    page_->view()->addSubview(label);
    showInNavigation(true);
    const std::string tree = UXViewTreeText(*window_);
    EXPECT_NE(tree.find("UXLabel frame=(16, 80, 40, 21) alpha=1 hidden=0 text=\"December 31\" font=17 textSize=("),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find(") truncates=1\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("bar:navigation frame=(0, 0, 375, 64) alpha=1 hidden=0\n"), std::string::npos) << tree;
    // The tab bar view hangs under its bar, not among the tab bar controller's subviews.
    const size_t tabBar = tree.find("bar:tab frame=(0, 618, 375, 49)");
    ASSERT_NE(tabBar, std::string::npos) << tree;
    EXPECT_NE(tree.find("UXTabBar frame=(0, 618, 375, 49)", tabBar), std::string::npos) << tree;
    // The first tab bar view in the whole text is the same as the first one after the bar's line,
    // so none is listed earlier among the controller's views.
    EXPECT_EQ(tree.find("UXTabBar frame="), tree.find("UXTabBar frame=", tabBar)) << tree;
}

namespace {

// A 12 x 12 image: clear pixels only, or an opaque black square.
UXImageRef squareImage(bool drawn)
{
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = bitmap->height = 12;
    // Four bytes a pixel make 576 in all. Filled with 0 the image is clear; filled with 255 it is
    // opaque white, and the loop below then clears the three colour bytes of each pixel, leaving
    // the fourth at 255: opaque black.
    bitmap->pixels.assign(12 * 12 * 4, drawn ? 255 : 0);
    if (drawn)
        for (size_t i = 0; i < bitmap->pixels.size(); i += 4) bitmap->pixels[i] = bitmap->pixels[i + 1] = bitmap->pixels[i + 2] = 0;
    return UXImage::imageWithBitmap(bitmap);
}

std::shared_ptr<UXLabel> coloredLabel(const std::string& text, GRPoint origin, UXColorRef color)
{
    auto label = sizedLabel(text, origin);
    // The colour does not change the text's size, so the measured frame still holds.
    label->setTextColor(std::move(color));
    return label;
}

}  // namespace

// The picture's own rules, read from the tree a picture writes beside it (with each view's ink).
TEST_F(UXLayoutCheckTests, InkEmptyContentAndCoveredPagesEachFindTheirFaultInAPicture)
{
    struct Case {
        const char* name;
        std::function<void(UXLayoutCheckTests&)> build;
        std::set<std::pair<int, std::string>> expected;
    };
    // A reference for the same reason as in the first test: pictureFindings() makes a new page for
    // each case after these builders are written.
    auto& page = page_;
    const auto white = UXColor::whiteColor();
    const auto blue = UXColor::colorWithRedGreenBlueAlpha(0, 0.48, 1, 1);
    const std::vector<Case> cases = {
        {"black, secondary grey and placeholder grey texts and a drawn image on white",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Title", {16, 80}));
             page->view()->addSubview(coloredLabel("Secondary", {16, 110}, UXColor::colorWithRedGreenBlueAlpha(0.56, 0.56, 0.58, 1)));
             // The palest text that must pass: about 0.78 against a white of 1. The next case has
             // white on 0.97, which must be found, so the limit lies somewhere between these two
             // differences.
             page->view()->addSubview(coloredLabel("Placeholder", {16, 140}, UXColor::colorWithRedGreenBlueAlpha(0.78, 0.78, 0.8, 1)));
             auto drawn = UXImageView::initWithImage(squareImage(true));
             drawn->setFrame({16, 180, 12, 12});
             page->view()->addSubview(drawn);
             t.showAlone();
         },
         {}},
        {"white on white, and a white label on a light grey bar of its own",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(coloredLabel("Agree", {16, 100}, white));
             auto bar = UXView::initWithFrame({0, 200, 375, 30});
             // The label is compared with what lies behind it, here the bar at 0.97, not the page.
             // Nothing else on the page leaves ink, so the page also counts as blank, rule 11.
             bar->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.97, 1));
             bar->addSubview(coloredLabel("Mon", {16, 5}, white));
             page->view()->addSubview(bar);
             t.showAlone();
         },
         {{5, "Agree"}, {5, "Mon"}, {11, "current"}}},
        {"an image of clear pixels, and a template image in the page's own colour",
         [&](UXLayoutCheckTests& t) {
             auto clear = UXImageView::initWithImage(squareImage(false));
             clear->setFrame({16, 100, 12, 12});
             page->view()->addSubview(clear);
             // Same drawn square as in the first case, but as a template it takes the tint's
             // colour. With a white tint on white it disappears, although its pixels are opaque.
             auto tinted = UXImageView::initWithImage(UXImage::imageWithRenderingMode(squareImage(true), 2));
             tinted->setFrame({60, 100, 12, 12});
             tinted->setTintColor(white);
             page->view()->addSubview(tinted);
             t.showAlone();
         },
         {{5, "UXImageView (16, 100"}, {5, "UXImageView (60, 100"}, {11, "current"}}},
        {"a filled button whose title has the fill's colour, and one whose title shows",
         [&](UXLayoutCheckTests& t) {
             auto same = UXButton::initWithFrame({16, 100, 200, 44});
             same->setBackgroundColor(blue);
             same->setTitleForState("Continue", UXControlState::Normal);
             // Title and fill are the same blue, so the title cannot be seen against its own
             // button. The second button's white title shows, which is why the page is not
             // reported as blank.
             same->setTitleColorForState(blue, UXControlState::Normal);
             page->view()->addSubview(same);
             auto shown = UXButton::initWithFrame({16, 200, 200, 44});
             shown->setBackgroundColor(blue);
             shown->setTitleForState("Start Pairing", UXControlState::Normal);
             shown->setTitleColorForState(white, UXControlState::Normal);
             page->view()->addSubview(shown);
             t.showAlone();
         },
         {{5, "Continue"}}},
        {"tiles of a strip scrolled half out of sight: a wide label whose text lies in the stretch out of sight, and a white one whose text shows",
         [&](UXLayoutCheckTests& t) {
             auto strip = UXScrollView::initWithFrame({0, 100, 375, 72});
             strip->setContentSize({800, 72});
             // Scrolled by 89, the first label (20 to 108 in the content) shows from -69 to 19.
             // Its short text sits at the left end, out of sight, so a visible stretch without ink
             // is right. The white label starts at -9, so nearly all of its text should be
             // visible, and it is reported.
             strip->setContentOffset({89, 0});
             auto away = UXLabel::initWithFrame({20, 10, 88, 20});
             away->setText("59");
             strip->addSubview(away);
             auto shown = coloredLabel("Heart Rate", {80, 40}, white);
             strip->addSubview(shown);
             page->view()->addSubview(strip);
             t.showAlone();
         },
         {{5, "Heart Rate"}, {11, "current"}}},
        {"a lime glyph and a yellow label on white, nearly as light as it but of a hue that stands out",
         [&](UXLayoutCheckTests& t) {
             auto lime = UXImageView::initWithImage(UXImage::imageWithRenderingMode(squareImage(true), 2));
             lime->setFrame({16, 100, 12, 12});
             // Comparing lightness alone would take lime and yellow for white. They differ from it
             // in hue, so both have to count as visible ink.
             lime->setTintColor(UXColor::colorWithRedGreenBlueAlpha(0.65, 1, 0, 1));
             page->view()->addSubview(lime);
             page->view()->addSubview(coloredLabel("Exercise", {16, 140}, UXColor::colorWithRedGreenBlueAlpha(1, 1, 0, 1)));
             t.showAlone();
         },
         {}},
        {"a label washed out under a nearly opaque white sheet drawn after it",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Stand", {16, 100}));
             auto sheet = UXView::initWithFrame({0, 0, 375, 667});
             // Black under 95 per cent white comes out at about 0.95 on a ground of 1: still
             // there, too faint to read. An opaque sheet would cover the label instead, and a
             // covered label is not called faint.
             sheet->setBackgroundColor(UXColor::colorWithWhiteAlpha(1, 0.95));
             page->view()->addSubview(sheet);
             t.showAlone();
         },
         {{5, "Stand"}, {11, "current"}}},
        {"an image view with no image, a button with neither title nor image, and a cell of empty labels",
         [&](UXLayoutCheckTests& t) {
             // Three kinds of view that take up room for content and have none. The cell counts as
             // empty because both of its labels hold an empty text, so it is the cell that is
             // named.
             page->view()->addSubview(UXImageView::initWithImage(nullptr));
             page->view()->subviews().back()->setFrame({16, 100, 44, 44});
             page->view()->addSubview(UXButton::initWithFrame({100, 100, 44, 44}));
             auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "row");
             cell->setFrame({0, 200, 375, 44});
             cell->textLabel()->setText("");
             cell->detailTextLabel()->setText("");
             page->view()->addSubview(cell);
             t.showAlone();
         },
         {{6, "UXImageView (16, 100"}, {6, "UXButton (100, 100"}, {6, "UXTableViewCell"}}},
        {"an image view with no image painting a card's fill of its own",
         [&](UXLayoutCheckTests& t) {
             auto card = UXImageView::initWithImage(nullptr);
             card->setFrame({16, 100, 343, 148});
             // The grey fill is what sets this apart from the empty image view in the case before:
             // the view is used as a painted card, so a missing image is no fault.
             card->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.5, 1));
             page->view()->addSubview(card);
             t.showAlone();
         },
         {}},
        {"a clear button over a label, a tap area for what shows",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Stand", {16, 100}));
             // The button has neither title nor image, but visible content lies beneath it, so it
             // serves as a place to tap.
             page->view()->addSubview(UXButton::initWithFrame({16, 100, 40, 20}));
             t.showAlone();
         },
         {}},
        {"a clear button laid over a drawn picture of its size, and one on the page's own background",
         [&](UXLayoutCheckTests& t) {
             auto picture = UXView::initWithFrame({100, 100, 156, 195});
             picture->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0.9, 0.5, 0.2, 1));
             page->view()->addSubview(picture);
             // Laid exactly on the coloured view, this button has something to stand for. The one
             // at 400 has just the page's white behind it and is reported as empty.
             page->view()->addSubview(UXButton::initWithFrame({100, 100, 156, 195}));
             page->view()->addSubview(UXButton::initWithFrame({16, 400, 44, 44}));
             t.showAlone();
         },
         {{6, "UXButton (16, 400"}}},
        {"the pushed page under a full-screen view left on top of it",
         [&](UXLayoutCheckTests& t) {
             t.showInNavigation();
             auto pushed = UXViewController::init();
             pushed->view()->setBackgroundColor(white);
             pushed->view()->addSubview(sizedLabel("Pushed", {16, 100}));
             // The cast relies on showInNavigation() without tabs, which makes the navigation
             // controller itself the window's root; with tabs the root would be of another type.
             std::static_pointer_cast<UXNavigationController>(t.window_->rootViewController())->pushViewControllerAnimated(pushed, false);
             t.window_->layoutIfNeeded();
             auto left = UXView::initWithFrame({0, 0, 375, 667});
             left->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.9, 1));
             // Added last to the root's view, so it lies above the pushed page and hides its
             // label. The page is then both covered, rule 7, and without anything visible, rule
             // 11.
             t.window_->rootViewController()->view()->addSubview(left);
         },
         {{7, "current"}, {11, "current"}}},
        {"a page's view slid over the stack without being its child is the page shown, not one it covers",
         [&](UXLayoutCheckTests& t) {
             t.showInNavigation();
             auto over = UXViewController::init();
             // The stack receives the controller's view but not the controller, so somebody has to
             // keep the controller alive until the picture is written.
             t.kept_.push_back(over);
             over->view()->setBackgroundColor(white);
             over->view()->addSubview(sizedLabel("Unpairing", {16, 100}));
             auto stack = t.window_->rootViewController()->view();
             over->view()->setFrame(stack->bounds());
             // A full-screen view on top, as in the case before, but this one is a controller's
             // own view with content: it has to be taken for the current page.
             stack->addSubview(over->view());
         },
         {}},
        {"rows cut by a scroll view's bottom edge: one showing only the room above its capitals, one showing white glyphs",
         [&](UXLayoutCheckTests& t) {
             auto scroll = UXScrollView::initWithFrame({0, 100, 375, 100});
             scroll->setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior::Never);
             scroll->setContentSize({375, 300});
             // The scroll view is 100 high, so a label at 97 shows its top 3 points, where the
             // glyphs have not begun: no ink there is right. The one at 85 shows 15 points, enough
             // to include glyphs, and they are white.
             scroll->addSubview(sizedLabel("Stand", {16, 97}));
             scroll->addSubview(coloredLabel("Agree", {200, 85}, white));
             page->view()->addSubview(scroll);
             t.showAlone();
         },
         {{5, "Agree"}, {11, "current"}}},
        {"a label that cuts itself out of a filled half by xor, over the half and over the page",
         [&](UXLayoutCheckTests& t) {
             auto group = UXView::initWithFrame({0, 0, 375, 400});
             auto half = UXView::initWithFrame({0, 200, 375, 200});
             half->setBackgroundColor(UXColor::systemGreenColor());
             // Starting at 190, the label straddles the top edge of the green half at 200. Above
             // it the green text shows on the page; below it the xor filter cuts the letters out
             // of the green. Both parts must count as visible, though text and half have the same
             // colour.
             auto cut = sizedLabel("Stand", {16, 190});
             cut->setTextColor(UXColor::systemGreenColor());
             cut->layer()->setCompositingFilter(std::string(UXCompositingFilterXor));
             group->addSubview(half);
             group->addSubview(cut);
             page->view()->addSubview(group);
             t.showAlone();
         },
         {}},
        {"an alert over the page dims it and hides nothing",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Stand", {16, 300}));
             t.showAlone();
             auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle("Title", "Message", UXAlertControllerStyle::Alert);
             alert->addAction(UXAlertAction::actionWithTitleStyleHandler("OK", UXAlertActionStyle::Default, nullptr));
             // Presented once the page is the window's root. The alert darkens the page, and the
             // label has to count as visible still: dimming is neither covering nor washing out.
             page->presentViewControllerAnimatedCompletion(alert, false, nullptr);
         },
         {}},
        {"a text wholly under the alert's box, where the box shows nothing, is covered, not faint",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Shown", {16, 80}));
             // Placed to fall behind the alert's box in the middle of the window, at a spot where
             // the box itself draws nothing. The missing ink belongs to a covered text and must
             // not be reported as faint.
             page->view()->addSubview(sizedLabel("Hidden", {60, 362}));
             t.showAlone();
             auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle("Title", "Message", UXAlertControllerStyle::Alert);
             alert->addAction(UXAlertAction::actionWithTitleStyleHandler("OK", UXAlertActionStyle::Default, nullptr));
             page->presentViewControllerAnimatedCompletion(alert, false, nullptr);
         },
         {}},
    };
    // The last name carries its quotation marks, so it matches a text of 59 and not the same
    // digits in a view's frame.
    const std::vector<std::string> names = {"Agree", "Mon", "Hidden", "UXImageView (16, 100", "UXImageView (60, 100", "Continue", "Stand",
                                            "UXButton (100, 100", "UXButton (16, 400", "UXTableViewCell", "Heart Rate", "\"59\""};
    // A page whose only content leaves no ink draws nothing as well (rule 11).
    for (const auto& c : cases) EXPECT_EQ(pictureFindings(c.build, names), c.expected) << c.name << "\n" << tree_;
}

namespace {

// A layer whose content a picture cannot draw (a camera's preview), shown as the labelled box.
class PreviewLayer : public UXLayer {
    KQ_CLASS(PreviewLayer, UXLayer)
public:
    // The constructor is protected, so std::make_shared cannot reach it; this member can, and it
    // returns the layer already owned.
    static std::shared_ptr<PreviewLayer> make() { return std::shared_ptr<PreviewLayer>(new PreviewLayer()); }
    // A label here tells the picture to put a labelled box in the layer's place, so the area
    // counts as filled instead of blank.
    std::optional<std::string> _undrawnContentLabel() const override { return std::string("Camera preview"); }

protected:
    PreviewLayer() = default;
};

// A view that draws content of its own (as a rings view does).
class DrawnRings : public UXView {
    KQ_CLASS(DrawnRings, UXView)
public:
    static std::shared_ptr<DrawnRings> make(GRRect frame)
    {
        auto view = std::shared_ptr<DrawnRings>(new DrawnRings());
        // The view is set up in a second step after construction, so it has to be made through
        // here to have its frame.
        view->_initWithFrame(frame);
        return view;
    }
    // Tells the check that the view has something to show without a label or an image. That is why
    // a width of 0 is a fault for it but not for a plain view.
    bool _drawsContentForPicture() const override { return true; }

protected:
    DrawnRings() = default;
};

// One section titled "Devices" whose header is a view of the delegate's: a bare one, or one showing the title.
class TitledSection : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    enum Shows { Nothing, Label, TextView };
    explicit TitledSection(Shows shows) : shows_(shows) {}
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 1; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override
    {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Alpha");
        return cell;
    }
    // The title is given although the delegate also supplies the header view. That pairing is what
    // rule 13 looks at: a section with a title whose header view shows no text.
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t) override { return std::string("Devices"); }
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView&, int64_t) override
    {
        auto header = UXView::initWithFrame({0, 0, 375, 40});
        // The title is shown in capitals while the data source says "Devices"; this still has to
        // count as a header that shows text.
        if (shows_ == Label) header->addSubview(sizedLabel("DEVICES", {15, 12}));
        if (shows_ == TextView) {
            auto text = UXTextView::initWithFrame({10, 4, 355, 32});
            text->setAttributedText(UXAttributedString::initWithString("DEVICES"));
            header->addSubview(text);
        }
        return header;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }

private:
    Shows shows_;
};

}  // namespace

TEST_F(UXLayoutCheckTests, PlaceholdersBlankPagesContentWithoutRoomAndUntitledHeadersEachFindTheirFaultInAPicture)
{
    struct Case {
        const char* name;
        std::function<void(UXLayoutCheckTests&)> build;
        std::set<std::pair<int, std::string>> expected;
    };
    auto& page = page_;
    auto addTable = [&](TitledSection::Shows shows) {
        auto rows = std::make_shared<TitledSection>(shows);
        // Fills the window with one section; the choice passed in decides what the header view
        // contains, so the three header cases differ in that alone.
        auto table = UXTableView::initWithFrameStyle({0, 0, 375, 667}, UXTableViewStyle::Grouped);
        table->setDataSource(rows);
        table->setDelegate(rows);
        // The table holds its delegate weakly: the page keeps it.
        kept_.push_back(rows);
        page->view()->addSubview(table);
    };
    const std::vector<Case> cases = {
        {"an image view drawing the placeholder of an image not found",
         [&](UXLayoutCheckTests& t) {
             // The placeholder does leave ink, so the ink and empty-content rules have nothing to
             // say; the image is recognised as a placeholder and gets a rule of its own.
             auto missing = UXImageView::initWithImage(UXImage::placeholderImageNamed("Screen-Absent"));
             missing->setFrame({60, 180, 29, 29});
             page->view()->addSubview(missing);
             t.showAlone();
         },
         {{10, "UXImageView (60, 180"}}},
        {"a camera preview's labelled box, which a picture cannot draw otherwise",
         [&](UXLayoutCheckTests& t) {
             auto preview = UXView::initWithFrame({0, 100, 375, 300});
             // The layer has no picture of its own but a label for its box, so the area from 100
             // to 400 is not empty. The text at 500 lies clear of it.
             auto layer = PreviewLayer::make();
             layer->setFrame({0, 0, 375, 300});
             preview->layer()->addSublayer(layer);
             page->view()->addSubview(preview);
             page->view()->addSubview(sizedLabel("Stand", {16, 500}));
             t.showAlone();
         },
         {}},
        {"an empty clear page over the one under it, pushed onto a navigation stack",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Stand", {16, 100}));
             t.showInNavigation();
             // The pushed page has neither background nor content, so the label of the page
             // beneath may still be seen through it. The current page is blank all the same, and
             // that is what is reported.
             std::static_pointer_cast<UXNavigationController>(t.window_->rootViewController())->pushViewControllerAnimated(UXViewController::init(), false);
         },
         {{11, "current"}}},
        {"a page of one colour and nothing else",
         [&](UXLayoutCheckTests& t) {
             // Black instead of white shows that blank means one single colour, whichever it is.
             page->view()->setBackgroundColor(UXColor::blackColor());
             t.showAlone();
         },
         {{11, "current"}}},
        {"a page whose one text shows",
         [&](UXLayoutCheckTests& t) {
             page->view()->setBackgroundColor(UXColor::blackColor());
             auto text = sizedLabel("About Diagnostics", {16, 100});
             // The default text colour would vanish on black; white makes this one text enough to
             // clear the page of rule 11.
             text->setTextColor(UXColor::whiteColor());
             page->view()->addSubview(text);
             t.showAlone();
         },
         {}},
        {"a label with text, an image and rings laid out 0 wide or 0 x 0, and empty ones",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Stand", {16, 300}));
             // Three views with content and no room: the label is 0 wide, the image 0 x 0, the
             // rings 0 wide. The empty label and the image view without an image have no room
             // either, but they lose nothing and are not reported.
             auto label = UXLabel::initWithFrame({16, 100, 0, 21});
             label->setText("Move");
             page->view()->addSubview(label);
             auto image = UXImageView::initWithImage(squareImage(true));
             image->setFrame({16, 140, 0, 0});
             page->view()->addSubview(image);
             page->view()->addSubview(DrawnRings::make({16, 180, 0, 40}));
             auto blank = UXLabel::initWithFrame({16, 220, 0, 21});
             blank->setText("");
             page->view()->addSubview(blank);
             auto none = UXImageView::initWithImage(nullptr);
             none->setFrame({16, 260, 0, 0});
             page->view()->addSubview(none);
             t.showAlone();
         },
         {{12, "Move"}, {12, "UXImageView (16, 140"}, {12, "DrawnRings"}}},
        {"a titled header whose view shows no text",
         [&](UXLayoutCheckTests& t) {
             addTable(TitledSection::Nothing);
             t.showAlone();
         },
         {{13, "Devices"}}},
        {"a titled header whose view shows its title in a label",
         [&](UXLayoutCheckTests& t) {
             addTable(TitledSection::Label);
             t.showAlone();
         },
         {}},
        {"a titled header whose view shows its title in a text view",
         [&](UXLayoutCheckTests& t) {
             addTable(TitledSection::TextView);
             t.showAlone();
         },
         {}},
    };
    const std::vector<std::string> names = {"UXImageView (60, 180", "Move", "UXImageView (16, 140", "DrawnRings", "Devices"};
    for (const auto& c : cases) EXPECT_EQ(pictureFindings(c.build, names), c.expected) << c.name << "\n" << tree_;
}

// Rule 14: the keys that count, read from a program's tables, and the texts shown that are one of them.
TEST_F(UXLayoutCheckTests, ATextShownThatIsAStringTableKeyIsFoundAndNoTextOrWordIsTakenForOne)
{
    // Ten entries give five keys. A key is dropped when it matches a text of the tables apart from
    // letter case, as CANCEL does its own "Cancel" and DATA the "Data" of another entry.
    // START_OVER stays, since its underscore sets it apart from "Start Over". Single plain words
    // such as Sounds are dropped as well, for they could be real text.
    const auto keys = UXLayoutCheckKeysOfTables({
        {"NETWORK_SCAN_ERROR", "No network connection."},
        {"DisplayAndBrightness", "Display & Brightness"},
        {"DEVICES_HEADER", "Devices"},
        {"START_OVER", "Start Over"},
        {"OK", "OK"},                    // its own text
        {"CANCEL", "Cancel"},            // its own text, which a view may draw in capitals
        {"DATA", "Health Data"},         // another table's text: "Data"
        {"DATA_TITLE", "Data"},
        {"Sounds", "Sounds & Haptics"},  // a plain word
        {"other", "%ld songs"},
    });
    EXPECT_EQ(keys, (std::set<std::string>{"NETWORK_SCAN_ERROR", "DisplayAndBrightness", "DEVICES_HEADER", "START_OVER", "DATA_TITLE"}));

    // The whole text has to be a key, with spaces and line breaks around it ignored. Letter case
    // counts, so the lower-case spelling passes, and so does a key followed by other words.
    const struct {
        const char* text;
        bool fails;
    } texts[] = {
        {"NETWORK_SCAN_ERROR", true},
        {" NETWORK_SCAN_ERROR\n", true},
        {"DisplayAndBrightness", true},
        {"DATA_TITLE", true},
        {"No network connection.", false},
        {"OK", false},
        {"CANCEL", false},
        {"DATA", false},
        {"Sounds", false},
        {"other", false},
        {"NETWORK_SCAN_ERROR (3)", false},  // a key among other words is the report's check
        {"network_scan_error", false},
    };
    for (const auto& c : texts) {
        fresh();
        page_->view()->addSubview(sizedLabel(c.text, {16, 100}));
        showAlone();
        // Exactly one finding or none: rule 14 on the label. Its frame is measured from the text,
        // so the other rules have no reason to speak.
        const std::set<std::pair<int, std::string>> expected =
            c.fails ? std::set<std::pair<int, std::string>>{{14, "UXLabel"}} : std::set<std::pair<int, std::string>>{};
        EXPECT_EQ(findings({"UXLabel"}, keys), expected) << "\"" << c.text << "\"\n" << tree_;
    }

    struct Case {
        const char* name;
        std::function<void(UXLayoutCheckTests&)> build;
        std::set<std::pair<int, std::string>> expected;
    };
    auto& page = page_;
    const std::vector<Case> cases = {
        {"an alert whose message and button are keys, its title a text",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Stand", {16, 600}));
             t.showAlone();
             // Title, message and buttons are judged separately: the title and "Try Again" are
             // ordinary texts, the message and the other button are keys, which gives two
             // findings.
             auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle("Unable to Check for Update", "NETWORK_SCAN_ERROR",
                                                                                           UXAlertControllerStyle::Alert);
             alert->addAction(UXAlertAction::actionWithTitleStyleHandler("START_OVER", UXAlertActionStyle::Cancel, nullptr));
             alert->addAction(UXAlertAction::actionWithTitleStyleHandler("Try Again", UXAlertActionStyle::Default, nullptr));
             page->presentViewControllerAnimatedCompletion(alert, false, nullptr);
         },
         {{14, "NETWORK_SCAN_ERROR"}, {14, "START_OVER"}}},
        {"a button whose title is a key",
         [&](UXLayoutCheckTests& t) {
             auto button = UXButton::buttonWithType(UXButtonType::System);
             button->setTitleForState("DisplayAndBrightness", UXControlState::Normal);
             button->setFrame({16, 100, 240, 44});
             page->view()->addSubview(button);
             t.showAlone();
         },
         {{14, "DisplayAndBrightness"}}},
        {"a navigation bar whose title is a key",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Stand", {16, 300}));
             t.showInNavigation();
             // Has to come after showInNavigation(), which sets the title to "Page"; set earlier,
             // the key would be lost and the case would find nothing.
             page->navigationItem()->setTitle("DisplayAndBrightness");
         },
         {{14, "DisplayAndBrightness"}}},
        {"a key in a hidden label, and in one faded out",
         [&](UXLayoutCheckTests& t) {
             // A key nobody sees is no fault, whether the label is hidden or has an alpha of 0.
             // The visible "Stand" keeps the page from counting as blank.
             auto hidden = sizedLabel("NETWORK_SCAN_ERROR", {16, 100});
             hidden->setHidden(true);
             page->view()->addSubview(hidden);
             auto faded = sizedLabel("START_OVER", {16, 200});
             faded->setAlpha(0);
             page->view()->addSubview(faded);
             page->view()->addSubview(sizedLabel("Stand", {16, 300}));
             t.showAlone();
         },
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureFindings(c.build, {"NETWORK_SCAN_ERROR", "START_OVER", "DisplayAndBrightness"}, keys), c.expected) << c.name << "\n" << tree_;

    // A header that stands for a key is named once, not again for the label that shows it.
    const std::string tree = "UXWindow frame=(0, 0, 375, 667) alpha=1 hidden=0\n"
                             "  UXTableViewHeaderFooterView frame=(0, 100, 375, 40) alpha=1 hidden=0 kind=header title=\"DEVICES_HEADER\"\n"
                             "    UXLabel frame=(15, 110, 200, 21) alpha=1 hidden=0 text=\"DEVICES_HEADER\" font=13 textSize=(120, 16)\n";
    const auto found = UXCheckLayoutOfTree(tree, keys);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(UXLayoutFindingText(found[0]), "line 2: UXTableViewHeaderFooterView titled \"DEVICES_HEADER\" (0, 100, 375, 40): rule 14 (a key "
                                             "shown as its text): stands for the title \"DEVICES_HEADER\", a key of a string table, not its text");
    // The same tree checked without keys: rule 14 depends wholly on the tables passed in, and the
    // tree has no other fault.
    EXPECT_TRUE(UXCheckLayoutOfTree(tree).empty()) << "no tables given, no key";
}

namespace {

// Rows of one titled section or none, each with a title (or none) and an editable field as its accessory.
class FieldRows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    // What decides whether a field needs a title: the text beside it, its own text, the
    // placeholder that shows while that text is empty, and whether it can be edited. Rows are
    // editable unless a case passes false.
    struct Row {
        std::string title, text, placeholder;
        bool enabled = true;
    };
    FieldRows(std::optional<std::string> header, std::vector<Row> rows) : header_(std::move(header)), rows_(std::move(rows)) {}
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return int64_t(rows_.size()); }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override
    {
        const Row& row = rows_[size_t(path.row)];
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "field");
        // For an untitled row the label is left alone, so the cell holds no text beside its field.
        if (!row.title.empty()) cell->textLabel()->setText(row.title);
        auto field = UXTextField::init();
        field->setFrame({0, 0, 160, 30});
        field->setText(row.text);
        field->setPlaceholder(row.placeholder);
        field->setEnabled(row.enabled);
        // As the accessory the field belongs to the cell, so the title in the cell's label and the
        // field are in the same row, which is how a title beside a field is tested.
        cell->setAccessoryView(field);
        return cell;
    }
    // No value means a section without a title, which leaves an untitled field with nothing above
    // it to name it.
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t) override { return header_; }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }

private:
    std::optional<std::string> header_;
    std::vector<Row> rows_;
};

// A section whose footer's room is too low for its one line of text.
class LowFooter : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 1; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override
    {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Alpha");
        return cell;
    }
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t) override { return std::string("Shown to nearby phones"); }
    // Twelve points are less than one line of the footer's text needs, so the text is cut and rule
    // 2 applies to the footer's line in the tree.
    std::optional<double> tableViewHeightForFooterInSectionOfTable(UXTableView&, int64_t) override { return 12; }
};

std::shared_ptr<UXButton> titledButton(const std::string& title, GRRect frame)
{
    auto button = UXButton::buttonWithType(UXButtonType::System);
    button->setTitleForState(title, UXControlState::Normal);
    button->setFrame(frame);
    return button;
}

}  // namespace

TEST_F(UXLayoutCheckTests, ThePictureTreeGivesSectionTitlesAndTheBarsTitleBackButtonAndItemsLinesOfTheirOwn)
{
    // Called for the tree it leaves in tree_; the findings it returns are dropped, since this test
    // reads the tree's lines themselves.
    pictureFindings(
        [&](UXLayoutCheckTests& t) {
            auto rows = std::make_shared<FieldRows>(std::string("Name"), std::vector<FieldRows::Row>{{"Watch", "Orvane", ""}});
            t.kept_.push_back(rows);
            auto table = UXTableView::initWithFrameStyle({0, 0, 375, 667}, UXTableViewStyle::Grouped);
            table->setDataSource(rows);
            table->setDelegate(rows);
            auto detail = UXViewController::init();
            detail->navigationItem()->setTitle("Detail");
            // Title and button are set on the pushed page, so the bar shows them together with a
            // back button, whose text is the title of the page below.
            detail->navigationItem()->setRightBarButtonItemAnimated(UXBarButtonItem::initWithTitleStyleAction("Edit", UXBarButtonItemStyle::Plain, {}), false);
            detail->view()->addSubview(table);
            // Shows page_ under the title "Page" first; pushing the detail page on it is what
            // turns that title into the back button's text.
            t.showInNavigation();
            std::static_pointer_cast<UXNavigationController>(t.window_->rootViewController())->pushViewControllerAnimated(detail, false);
        },
        {});
    for (const char* line : {"text:header frame=(", "text:back frame=(", "text:item frame=(", "text:title frame=("})
        EXPECT_NE(tree_.find(line), std::string::npos) << line << "\n" << tree_;
    // A grouped table draws its section titles in capitals; the tree names them as given.
    EXPECT_NE(tree_.find(" text=\"Name\" font=13 textSize=("), std::string::npos) << tree_;
    // "Page" is expected as a text of the bar although the page with that title is no longer on
    // top: this is the back button.
    EXPECT_NE(tree_.find(" text=\"Page\" font=17 textSize=("), std::string::npos) << tree_;
    EXPECT_NE(tree_.find(" text=\"Edit\" font=17 textSize=("), std::string::npos) << tree_;
    EXPECT_NE(tree_.find(" text=\"Detail\" font=17 textSize=("), std::string::npos) << tree_;
    // Each drawn once: as its own line, not again among what its view draws itself.
    for (const char* drawn : {"draws=\"NAME\"", "draws=\"Page\"", "draws=\"Edit\"", "draws=\"Detail\""})
        EXPECT_EQ(tree_.find(drawn), std::string::npos) << drawn << "\n" << tree_;
    EXPECT_NE(tree_.find("UXTextField frame=("), std::string::npos) << tree_;
    // The mark of an editable field in the tree, there for the check to tell such fields from
    // other controls.
    EXPECT_NE(tree_.find(" field=1"), std::string::npos) << tree_;
}

// Covers rules 15 to 17 on the live tree, with small builders for the screens that differ in a few
// values: rows of fields, a pushed page, and a keypad.
TEST_F(UXLayoutCheckTests, ControlsCutByTheWindowsEdgeUntitledFieldsAndAPageTitledAsItsBackButtonAreFound)
{
    struct Case {
        const char* name;
        std::function<void(UXLayoutCheckTests&)> build;
        std::set<std::pair<int, std::string>> expected;
    };
    auto& page = page_;
    auto addTable = [&](UXLayoutCheckTests& t, const std::shared_ptr<UXTableViewDataSource>& rows, UXTableViewDelegate* delegate) {
        auto table = UXTableView::initWithFrameStyle({0, 0, 375, 667}, UXTableViewStyle::Grouped);
        table->setDataSource(rows);
        // Data source and delegate are one object seen through two base classes. This pointer
        // shares ownership with `rows` while pointing at the delegate part, so no second owner is
        // made.
        table->setDelegate(std::shared_ptr<UXTableViewDelegate>(rows, delegate));
        t.kept_.push_back(rows);
        page->view()->addSubview(table);
        t.showInNavigation();
    };
    auto fields = [&](std::optional<std::string> header, std::vector<FieldRows::Row> rows) {
        // Header, rows and helper are captured by copy because the builder runs later, from the
        // case loop, when the arguments of this call are gone.
        return [header, rows, addTable](UXLayoutCheckTests& t) {
            auto source = std::make_shared<FieldRows>(header, rows);
            addTable(t, source, source.get());
        };
    };
    auto pushed = [&](const std::string& below, const std::string& title, std::optional<std::string> backTitle) {
        return [&, below, title, backTitle](UXLayoutCheckTests& t) {
            t.showInNavigation();
            // Set after showInNavigation(), which would replace the title with "Page". The back
            // button shows this title unless the page below gives a name of its own for it.
            page->navigationItem()->setTitle(below);
            page->navigationItem()->setBackButtonTitle(backTitle);
            auto next = UXViewController::init();
            next->view()->setBackgroundColor(UXColor::whiteColor());
            // With the title below also "All Watches" the bar says the same twice, rule 17, even
            // if the letter case differs. A back title of "Watches" tells the two apart.
            next->navigationItem()->setTitle(title);
            std::static_pointer_cast<UXNavigationController>(t.window_->rootViewController())->pushViewControllerAnimated(next, false);
        };
    };
    // A field at the top of the page with `keys` digit buttons under it.
    auto keypad = [&](int keys) {
        return [&, keys](UXLayoutCheckTests& t) {
            auto field = UXTextField::init();
            field->setFrame({40, 80, 295, 44});
            field->setText("555-1234");
            page->view()->addSubview(field);
            // Three keys to a row, 100 points apart across and 80 down, each 78 wide and high.
            // Digit 9 is alone in the fourth row at (40, 390). Ten keys make a keypad that
            // explains the field above it; with nine, digit 9 is missing and the field counts as
            // untitled.
            for (int digit = 0; digit < keys; ++digit)
                page->view()->addSubview(titledButton(std::to_string(digit), {40 + 100 * double(digit % 3), 150 + 80 * double(digit / 3), 78, 78}));
            t.showAlone();
        };
    };
    const std::vector<Case> cases = {
        // Rule 15: a control the window's edge cuts.
        {"a button inside the window",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(titledButton("Continue", {16, 300, 120, 44}));
             t.showAlone();
         },
         {}},
        {"a button half past the window's right edge",
         [&](UXLayoutCheckTests& t) {
             // From 320 the button reaches 440: 55 of its 120 points are inside the window and 65
             // are lost.
             page->view()->addSubview(titledButton("Continue", {320, 300, 120, 44}));
             t.showAlone();
         },
         {{15, "UXButton"}}},
        {"a button laid past the bottom edge, cut there by the row that clips it",
         [&](UXLayoutCheckTests& t) {
             auto row = UXView::initWithFrame({0, 600, 375, 67});
             row->setClipsToBounds(true);
             // In the window the button runs from 640 to 684, and the row clips it at 667, which
             // is also the window's edge. A control cut there falls under rule 15, where a label
             // cut by its container got rule 8.
             row->addSubview(titledButton("Continue", {16, 40, 120, 44}));
             page->view()->addSubview(row);
             t.showAlone();
         },
         {{15, "UXButton"}}},
        {"a row laid past the bottom edge with its button",
         [&](UXLayoutCheckTests& t) {
             // The row ends at 700, 33 points below the window, and does not clip. The button in
             // it also passes the edge, but one finding for the row is enough.
             auto row = UXView::initWithFrame({0, 600, 375, 100});
             row->addSubview(titledButton("Continue", {16, 40, 120, 44}));
             page->view()->addSubview(row);
             t.showAlone();
         },
         // The row is named; what lies in it is not named again.
         {{4, "UXView (0, 600"}}},
        {"a button in a strip that scrolls sideways, cut where the strip scrolls on",
         [&](UXLayoutCheckTests& t) {
             auto strip = UXScrollView::initWithFrame({0, 300, 375, 44});
             // The button is cut at 375 as in the earlier case, but its end at 440 lies within the
             // 600 points of content, so the strip can be scrolled to show it.
             strip->setContentSize({600, 44});
             strip->addSubview(titledButton("Continue", {320, 0, 120, 44}));
             page->view()->addSubview(strip);
             t.showAlone();
         },
         {}},
        {"a bar's items laid on past its left edge",
         [&](UXLayoutCheckTests& t) {
             std::vector<std::shared_ptr<UXBarButtonItem>> items;
             for (const char* title : {"Synchronise", "Share Everything", "Arrange", "Duplicate"})
                 items.push_back(UXBarButtonItem::initWithTitleStyleAction(title, UXBarButtonItemStyle::Plain, {}));
             // Given to the page before it is shown, so the bar is laid out with them. Four long
             // titles need more than the bar's 375 points, and the row of items runs out past the
             // left edge.
             page->navigationItem()->setRightBarButtonItemsAnimated(items, false);
             t.showInNavigation();
         },
         {{15, "text:item"}}},
        // Rule 16: an editable field with no title.
        {"a row titled beside its field", fields(std::nullopt, {{"Name", "Orvane", ""}}), {}},
        {"a field row with no title over a titled one", fields(std::nullopt, {{"", "Watch", ""}, {"Phone", "Orvane", ""}}),
         {{16, "UXTextField"}}},
        {"a page's one row, a field under the page's title", fields(std::nullopt, {{"", "Watch", ""}}), {}},
        {"an empty field showing its placeholder", fields(std::nullopt, {{"", "", "Watch name"}}), {}},
        {"a field whose placeholder its text hides", fields(std::nullopt, {{"", "Watch", "Watch name"}, {"Phone", "Orvane", ""}}),
         {{16, "UXTextField"}}},
        {"a field alone under its section's title", fields(std::string("Name"), {{"", "Watch", ""}}), {}},
        {"a second field under the section's title, below the first",
         fields(std::string("Names"), {{"", "Watch", ""}, {"", "Phone", ""}}),
         // Only the first stands right under the title.
         {{16, "UXTextField"}}},
        {"a field that cannot be edited", fields(std::nullopt, {{"", "Watch", "", false}}), {}},
        {"a field on a page under its label",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Name", {16, 100}));
             auto field = UXTextField::init();
             // The label at 100 is about 20 high, so the field at 124 follows it closely and takes
             // it as its title.
             field->setFrame({16, 124, 200, 30});
             field->setText("Watch");
             page->view()->addSubview(field);
             t.showInNavigation();
         },
         {}},
        {"a field on a page with nothing by it",
         [&](UXLayoutCheckTests& t) {
             page->view()->addSubview(sizedLabel("Name", {16, 100}));
             auto field = UXTextField::init();
             // Same label and text as in the case before, but now 200 points lie between their
             // tops: too far for the label to name the field.
             field->setFrame({16, 300, 200, 30});
             field->setText("Watch");
             page->view()->addSubview(field);
             t.showInNavigation();
         },
         {{16, "UXTextField"}}},
        {"a search bar's field with a search typed, its bar's magnifying glass by it",
         [&](UXLayoutCheckTests& t) {
             // Right under the navigation bar's edge at 64. The typed text hides any hint in the
             // field, so the magnifying glass has to be enough to say what the field is for.
             auto search = UXSearchBar::initWithFrame({0, 64, 375, 56});
             search->setText("weight");
             page->view()->addSubview(search);
             t.showInNavigation();
         },
         {}},
        {"a dialled number over the keypad that types it", keypad(10), {}},
        {"a field over nine digit keys, no keypad", keypad(9), {{16, "UXTextField"}}},
        // Rule 17: a page titled as its back button.
        {"a page over one of another title", pushed("All Watches", "Orvane Watch", std::nullopt), {}},
        {"a page over one of its own title", pushed("All Watches", "All Watches", std::nullopt), {{17, "text:title"}}},
        {"a page over one of its title in other letter case", pushed("All Watches", "ALL WATCHES", std::nullopt), {{17, "text:title"}}},
        {"a page of its below's title, whose back button the page below names otherwise", pushed("All Watches", "All Watches", "Watches"), {}},
        // The rules read what the tree now gives: a section's footer cut short by its room.
        {"a section's footer too low for its text",
         [&](UXLayoutCheckTests& t) {
             auto source = std::make_shared<LowFooter>();
             // The object is passed twice, once as the data source to share and once as the plain
             // delegate pointer; addTable also keeps it alive for the table.
             addTable(t, source, source.get());
         },
         {{2, "text:footer"}}},
    };
    for (const auto& c : cases) {
        // findings() does not start a new page, so it is done here before each builder. The live
        // tree is enough for these rules, so no picture is written.
        fresh();
        c.build(*this);
        EXPECT_EQ(findings({"UXButton", "UXView (0, 600", "text:item", "UXTextField", "text:title", "text:footer"}), c.expected) << c.name << "\n"
                                                                                                                                << tree_;
    }
}
