/*
 * Plays JSON step scripts against a live screen and checks both what a script answers (success,
 * error text, report) and what it caused, as logged by button actions, delegates and touch
 * handlers. The main fixture builds the same screen for its tests: a navigation controller whose
 * page holds a two-section table, a button and a bar button, laid out before a script looks for
 * anything. Tests then add views, present pages or hide things and play scripts again. Waits with
 * 0 seconds ask about the present moment; failures name the step, counted from 1, and its kind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXTextView.h"

namespace {

// A page class with a name of its own, so a wait by class can tell it from the plain
// UXViewController pages of the fixture.
class Fleeting : public UXViewController {
    KQ_CLASS(Fleeting, UXViewController)

public:
    static std::shared_ptr<Fleeting> make()
    {
        auto page = std::shared_ptr<Fleeting>(new Fleeting());
        // Initialised in a second step, once the shared pointer owns the page; it gets neither a
        // layout name nor a bundle.
        page->_initWithLayoutNameBundle(std::nullopt, nullptr);
        return page;
    }
};

// Data source and delegate in one. Each row's text carries its section and row, so a text names
// exactly one row, and selected logs the same pair: tapping "Row 1.0" adds "1.0".
struct Rows : UXTableViewDataSource, UXTableViewDelegate {
    std::vector<std::string> selected;
    // Row 1.1's image.
    UXImageRef icon = [] {
        auto bitmap = std::make_shared<KQBitmap>();
        bitmap->width = 6;
        bitmap->height = 4;
        // Four bytes per pixel: 6 * 4 * 4 = 96, all zero. The tests read only the 6x4 size, so the
        // content doesn't matter.
        bitmap->pixels.resize(6 * 4 * 4);
        return UXImage::imageWithBitmap(bitmap);
    }();
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 2; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.section) + "." + std::to_string(path.row));
        // Just one row has an image, which leaves the others for the cases where looking for one
        // has to fail.
        if (path.section == 1 && path.row == 1) cell->imageView()->setImage(icon);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) override {
        selected.push_back(std::to_string(path.section) + "." + std::to_string(path.row));
    }
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t section) override {
        // Section 0 has no footer at all, which is not the same as an empty one: the report must
        // then leave the footer line out.
        return section == 1 ? std::optional<std::string>("About these rows") : std::nullopt;
    }
};

class UXSessionTapStepsTests : public KQTestEnvironment {
protected:
    // Order matters here: the base set-up and the launch come before any view, and the screen is
    // filled before it is laid out. The rows object exists already, made by its member
    // initialiser.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXTestDriver::launch(std::make_shared<UXApplicationDelegate>());
        window = UXWindow::init();
        page = UXViewController::init();
        navigation = UXNavigationController::initWithRootViewController(page);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Starts at y 100, below the button, which ends at 50, so a tap meant for one cannot land
        // on the other.
        table = UXTableView::initWithFrameStyle({0, 100, 320, 400}, UXTableViewStyle::Grouped);
        table->setDataSource(rows);
        table->setDelegate(rows);
        page->view()->addSubview(table);
        button = UXButton::initWithFrame({10, 10, 100, 40});
        button->setTitleForState("Start", UXControlState::Normal);
        button->addActionForControlEvents([this](UXControl&) { taps.push_back("button"); }, UXControlEvents::TouchUpInside);
        page->view()->addSubview(button);
        page->navigationItem()->setRightBarButtonItemAnimated(
            UXBarButtonItem::initWithTitleStyleAction("Done", UXBarButtonItemStyle::Done,
                                                      [this](UXBarButtonItem&) { taps.push_back("done"); }),
            false);
        // Reload first, then let queued work run out, then lay out the window and the table, so
        // that texts and rows have their places when the first script plays.
        table->reloadData();
        runUntilIdle();
        UXTestDriver::layout(*window);
        UXTestDriver::layout(*table);
    }
    std::shared_ptr<UXWindow> window;
    std::shared_ptr<UXViewController> page;
    std::shared_ptr<UXNavigationController> navigation;
    std::shared_ptr<UXTableView> table;
    std::shared_ptr<UXButton> button;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    // Names of the actions that fired, in order, so a test sees a wrong target as well as a second
    // tap.
    std::vector<std::string> taps;
};

TEST_F(UXSessionTapStepsTests, ButtonsCellsAndBarButtonsAreTappedByTheirTextAndRowsByTheirPlace) {
    // The last step gives no section and gets section 0, hence "0.0" at the end of the selections.
    // A cell tapped by its text is selected just as one tapped by its place.
    auto outcome = UXSession::play(R"([{"step": "tapText", "text": "Start"}, {"step": "tapText", "text": "Row 1.0"},
        {"step": "tapText", "text": "Done"}, {"step": "tapRow", "section": 0, "row": 1}, {"step": "tapRow", "row": 0}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_EQ(taps, (std::vector<std::string>{"button", "done"}));
    EXPECT_EQ(rows->selected, (std::vector<std::string>{"1.0", "0.1", "0.0"}));

    // One-step scripts, so each error speaks of step 1. The table has two rows per section, so row
    // 7 is well formed but absent, while 1.5 is turned down as a number before any row is looked
    // for.
    struct Bad {
        const char* script;
        const char* error;
    } bad[] = {
        {R"([{"step": "tapText", "text": "Nowhere"}])", "step 1 (tapText): nothing showing \"Nowhere\" can be tapped"},
        {R"([{"step": "tapText"}])", "step 1 (tapText): give the \"text\" to tap"},
        {R"([{"step": "tapRow", "section": 0, "row": 7}])", "step 1 (tapRow): the table has no selectable row 7 in section 0"},
        {R"([{"step": "tapRow", "row": 1.5}])", "step 1 (tapRow): \"section\" and \"row\" must be whole numbers from 0"},
    };
    for (const auto& b : bad) {
        auto failed = UXSession::play(b.script);
        EXPECT_FALSE(failed.succeeded) << b.script;
        EXPECT_EQ(failed.error, b.error);
    }
    // Comes last because the script at the top needs the button enabled.
    button->setEnabled(false);
    EXPECT_FALSE(UXSession::play(R"([{"step": "tapText", "text": "Start"}])").succeeded) << "a disabled button takes no tap";
}

TEST_F(UXSessionTapStepsTests, AnEmptyFieldIsTappedByItsPlaceholderAndThenTakesTypedText) {
    auto field = UXTextField::init();
    field->setFrame({10, 60, 200, 30});
    field->setPlaceholder("Password");
    page->view()->addSubview(field);
    // The test never focuses the field itself: the tap has to start editing, or the typed text
    // would have nowhere to go.
    auto outcome = UXSession::play(R"([{"step": "tapText", "text": "Password"}, {"step": "type", "text": "pass-1"}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_EQ(field->text(), "pass-1");
    // With a text it shows that text, not the placeholder.
    field->resignFirstResponder();
    EXPECT_EQ(UXSession::play(R"([{"step": "tapText", "text": "Password"}])").error,
              "step 1 (tapText): nothing showing \"Password\" can be tapped");
    // Emptied, the field shows its placeholder again and is found, so the error is a different
    // one: there is a match, but it can't be edited.
    field->setText("");
    field->setUserInteractionEnabled(false);
    EXPECT_EQ(UXSession::play(R"([{"step": "tapText", "text": "Password"}])").error,
              "step 1 (tapText): the field \"Password\" does not take editing");
}

// A view of its own in a bar item: touches on it, reached by the text it shows.
class Badge : public UXView {
    KQ_CLASS(Badge, UXView)

public:
    static std::shared_ptr<Badge> make() {
        // The constructor is protected, which std::make_shared could not reach, so the object is
        // created with new inside the class.
        auto badge = std::shared_ptr<Badge>(new Badge());
        badge->setFrame({0, 0, 40, 25});
        // The label fills only the upper right part of the badge, x 20 to 40 and y 0 to 12, so a
        // position measured from the label differs from one measured from the badge.
        auto label = UXLabel::initWithFrame({20, 0, 20, 12});
        label->setText("3");
        badge->addSubview(label);
        return badge;
    }
    void touchesBeganWithEvent(const UXTouchSet&, const UXEvent*) override { seen.push_back("began"); }
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent*) override {
        // The point is taken in the badge's own coordinates. The far edges are outside: in a badge
        // 40 wide, x 39.5 is inside and x 40 is not.
        const GRPoint at = touches.front()->locationInView(this);
        seen.push_back(at.x >= 0 && at.y >= 0 && at.x < bounds().width() && at.y < bounds().height() ? "ended inside" : "ended outside");
    }
    std::vector<std::string> seen;

protected:
    Badge() = default;
};

TEST_F(UXSessionTapStepsTests, BarItemsAndTableRowsAreReportedAndACustomViewItemIsTappedByItsText) {
    auto badge = Badge::make();
    page->navigationItem()->setTitle("Page");
    int untitledTaps = 0;
    auto untitled = UXBarButtonItem::initWithTitleStyleAction("", UXBarButtonItemStyle::Plain, [&](UXBarButtonItem&) { ++untitledTaps; });
    // Replaces the fixture's "Done" item. The system item has no action, as it is only reported,
    // never tapped.
    page->navigationItem()->setRightBarButtonItemsAnimated(
        {UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Add, nullptr), UXBarButtonItem::initWithCustomView(badge), untitled},
        false);
    auto outcome = UXSession::play(
        R"([{"step": "barItems"}, {"step": "tableRows"}, {"step": "tapText", "text": "3"}, {"step": "tapText", "text": "UXBarButtonItem"}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    // Items are listed in the order given, each by what it has to show: a system item by its
    // number, a custom view by its class with its text in brackets, an item without a title by its
    // class alone.
    EXPECT_NE(outcome.report.find("navigation top=UXViewController title=\"Page\" items=system 4 | Badge[3] | UXBarButtonItem\n"), std::string::npos)
        << outcome.report;
    EXPECT_EQ(untitledTaps, 1) << "an untitled item goes by its class";
    // The expected text runs from the last row of section 0 straight into section 1, so a footer
    // line in between would break the match. A missing header, in contrast, is printed as an empty
    // one.
    EXPECT_NE(outcome.report.find("table rows sections=2\n  section 0 header=\"\"\n    row 0 \"Row 0.0\"\n    row 1 \"Row 0.1\"\n  section 1 header"),
              std::string::npos)
        << "no footer line without a footer\n" << outcome.report;
    EXPECT_NE(outcome.report.find("    row 1 \"Row 1.1\"\n  section 1 footer=\"About these rows\"\n"), std::string::npos) << outcome.report;
    // Touches reach the badge although the script named the label's text, and one tap gives
    // exactly one began and one ended.
    EXPECT_EQ(badge->seen, (std::vector<std::string>{"began", "ended inside"}));

    // A key the step doesn't know fails the script instead of being skipped over.
    auto wrong = UXSession::play(R"([{"step": "barItems", "extra": 1}])");
    EXPECT_FALSE(wrong.succeeded);
}

TEST_F(UXSessionTapStepsTests, ARowsImageIsReportedByItsPixelsAndARowWithoutOneFailsTheLook) {
    auto shown = UXSession::play(R"([{"step": "rowImage", "section": 1, "row": 1}])");
    ASSERT_TRUE(shown.succeeded) << shown.error;
    EXPECT_NE(shown.report.find("row image section=1 row=1 pixels=6x4\n"), std::string::npos) << shown.report;
    // Three ways to fail: a row that exists but has no image, a row beyond the table's two, and
    // the look used as a wait's check, where the wait's error ends with the check's own. Without a
    // section, section 0 is meant.
    struct Bad {
        const char* script;
        const char* error;
    } bad[] = {
        {R"([{"step": "rowImage", "row": 1}])", "step 1 (rowImage): the row at section=0 row=1 shows no image"},
        {R"([{"step": "rowImage", "row": 9}])", "step 1 (rowImage): no row shows at section=0 row=9"},
        {R"([{"step": "waitFor", "seconds": 0, "check": {"step": "rowImage", "row": 0}}])",
         "step 1 (waitFor): the check rowImage did not pass within 0 s: the row at section=0 row=0 shows no image"},
    };
    for (const auto& b : bad) EXPECT_EQ(UXSession::play(b.script).error, b.error) << b.script;
}

TEST_F(UXSessionTapStepsTests, WaitingForATextFindsItInATablesRowsThoughTheirCellsAreOutOfTheTree) {
    EXPECT_TRUE(UXSession::play(R"([{"step": "waitFor", "text": "Row 1.1", "seconds": 0}])").succeeded);
    // The sections are 0 and 1, so this text belongs to no row and the wait must give up.
    auto absent = UXSession::play(R"([{"step": "waitFor", "text": "Row 2.0", "seconds": 0}])");
    EXPECT_EQ(absent.error, "step 1 (waitFor): the text \"Row 2.0\" did not show within 0 s");
    // The rows still exist in the data source; hiding the table alone must keep their texts from
    // being found.
    table->setHidden(true);
    EXPECT_FALSE(UXSession::play(R"([{"step": "waitFor", "text": "Row 1.1", "seconds": 0}])").succeeded) << "a hidden table shows nothing";
}

TEST_F(UXSessionTapStepsTests, AnAlertOverAFlowThatAStackedPagePresentsIsWaitedForByItsTitle) {
    // The navigation's page presents a flow (not the navigation itself), and the flow the alert.
    auto flow = UXViewController::init();
    page->presentViewControllerAnimatedCompletion(flow, false, nullptr);
    runUntilIdle();
    const char* wait = R"([{"step": "waitFor", "text": "Pairing failed", "seconds": 0}])";
    // Has to fail before the alert is up, otherwise the pass further down would not prove that the
    // alert was what it found.
    EXPECT_FALSE(UXSession::play(wait).succeeded);
    flow->presentViewControllerAnimatedCompletion(
        UXAlertController::alertControllerWithTitleMessagePreferredStyle("Pairing failed", "Try again",
                                                                         UXAlertControllerStyle::Alert),
        false, nullptr);
    runUntilIdle();
    auto outcome = UXSession::play(wait);
    EXPECT_TRUE(outcome.succeeded) << outcome.error;
    // The alert's message is found like its title.
    EXPECT_TRUE(UXSession::play(R"([{"step": "waitFor", "text": "Try again", "seconds": 0}])").succeeded);
}

TEST_F(UXSessionTapStepsTests, AButtonInATablesHeaderOrFooterIsTappedLikeAnyOther) {
    for (bool footer : {false, true}) {
        auto holder = UXView::initWithFrame({0, 0, 320, 60});
        auto inside = UXButton::initWithFrame({10, 10, 100, 40});
        inside->setTitleForState("Continue", UXControlState::Normal);
        inside->addActionForControlEvents([this](UXControl&) { taps.push_back("continue"); }, UXControlEvents::TouchUpInside);
        holder->addSubview(inside);
        footer ? table->setTableFooterView(holder) : table->setTableHeaderView(holder);
        // The log is shared by both rounds, so it is emptied to let each one expect exactly one
        // tap.
        taps.clear();
        auto outcome = UXSession::play(R"([{"step": "tapText", "text": "Continue"}])");
        EXPECT_TRUE(outcome.succeeded) << footer << outcome.error;
        EXPECT_EQ(taps, std::vector<std::string>{"continue"}) << footer;
        // Taken out again so that the second round, with the footer, has only one "Continue" to
        // find.
        footer ? table->setTableFooterView(nullptr) : table->setTableHeaderView(nullptr);
    }
}

// A section footer with a linked text, as pages explain a setting.
struct FooterRows : Rows, UXTextViewDelegate {
    std::shared_ptr<UXTextView> footer;
    std::vector<std::string> asked;
    // A null footer stands for no view, which lets a test drop the footer by clearing the member
    // and reloading.
    std::shared_ptr<UXView> tableViewViewForFooterInSection(UXTableView&, int64_t section) override { return section == 1 ? footer : nullptr; }
    bool textViewShouldInteractWithURLInRangeInteraction(UXTextView&, const KQURL& url, UXRange, UXTextItemInteraction) override {
        asked.push_back(url.absoluteString());
        // Refusing keeps the link from being followed; the log still shows that the tap came
        // through the delegate and with which URL.
        return false;
    }
};

TEST_F(UXSessionTapStepsTests, ALinkInATextViewOrASectionFooterIsTappedByItsTextThroughTheViewsDelegate) {
    auto footerRows = std::make_shared<FooterRows>();
    // Builds "Read the terms" with the link on "the terms" only, so the two parts can be told
    // apart by a script.
    auto linked = [&](const char* link) {
        auto text = UXMutableAttributedString::initWithString("Read ");
        UXTextAttributes attributes;
        attributes.link = link;
        text->appendAttributedString(*UXAttributedString::initWithString("the terms", attributes));
        auto view = UXTextView::initWithFrame({0, 0, 300, 40});
        view->setAttributedText(text->immutableCopy());
        view->setDelegate(footerRows);
        return view;
    };
    footerRows->footer = linked("settingshost:root=Privacy");
    table->setDataSource(footerRows);
    table->setDelegate(footerRows);
    table->reloadData();
    auto outcome = UXSession::play(R"([{"step": "tapLink", "text": "the terms"}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_EQ(footerRows->asked, std::vector<std::string>{"settingshost:root=Privacy"});
    // The footer goes, and the table is reloaded, before the second text view is added. Both show
    // "the terms", and a leftover footer could take the tap meant for the view in the page.
    footerRows->footer = nullptr;
    table->reloadData();
    page->view()->addSubview(linked("https://example.org/terms"));
    footerRows->asked.clear();
    ASSERT_TRUE(UXSession::play(R"([{"step": "tapLink", "text": "the terms"}])").succeeded);
    EXPECT_EQ(footerRows->asked, std::vector<std::string>{"https://example.org/terms"}) << "a text view in the tree";
    // "Read" is shown but is not linked; the error lists the link texts that could have been
    // tapped.
    EXPECT_EQ(UXSession::play(R"([{"step": "tapLink", "text": "Read"}])").error,
              "step 1 (tapLink): no link showing \"Read\" (links: \"the terms\")");
}

TEST_F(UXSessionTapStepsTests, AWaitSeesWhatCameIntoSightAndWentAgainBeforeItsNextLook) {
    auto label = UXLabel::initWithFrame({0, 0, 100, 20});
    // Each case shows something and takes it down again in one stretch of the loop, so no look of the wait falls between.
    struct Case {
        const char* what;
        const char* waitFor;
        std::function<void()> show, hide;
    } cases[] = {
        {"a presented page", R"("class": "Fleeting")",
         [this] { page->presentViewControllerAnimatedCompletion(Fleeting::make(), false, nullptr); },
         [this] { page->dismissViewControllerAnimatedCompletion(false, nullptr); }},
        {"a label added with its text", R"("text": "Unpairing")",
         [&] {
             label->setText("Unpairing");
             page->view()->addSubview(label);
         },
         [&] { label->removeFromSuperview(); }},
        {"a shown label taking the text", R"("text": "Unpairing")",
         [&] {
             // The label is in the page before it gets the text, so it is the change of text that
             // has to be noticed, not the adding.
             label->setText(std::nullopt);
             page->view()->addSubview(label);
             label->setText("Unpairing");
         },
         [&] { label->setText("Paired"); }},
        {"a hidden label unhidden", R"("text": "Unpairing")",
         [&] {
             label->setText("Unpairing");
             // Hidden before it is added, so that only the unhiding brings it into sight.
             label->setHidden(true);
             page->view()->addSubview(label);
             label->setHidden(false);
         },
         [&] { label->setHidden(true); }},
        {"a faded-out label faded in", R"("text": "Unpairing")",
         [&] {
             label->setText("Unpairing");
             // As with hiding, alpha goes to 0 before the label is added, which leaves the fade-in
             // as the one event to notice.
             label->setAlpha(0);
             page->view()->addSubview(label);
             label->setAlpha(1);
         },
         [&] { label->setAlpha(0); }},
    };
    // For the second case and 5 seconds this gives [{"step": "waitFor", "text": "Unpairing",
    // "seconds": 5.000000}], since std::to_string writes six decimals.
    auto wait = [](const char* what, double seconds) {
        return std::string(R"([{"step": "waitFor", )") + what + R"(, "seconds": )" + std::to_string(seconds) + "}]";
    };
    // A case can leave the label hidden or at alpha 0, and the next one would then show nothing.
    // The text stays, as the cases set it themselves.
    auto reset = [&] {
        label->removeFromSuperview();
        label->setHidden(false);
        label->setAlpha(1);
    };
    for (const auto& c : cases) {
        reset();
        // Showing is queued ahead of play, so it happens while the wait runs the loop. Hiding is
        // queued from inside that block, so it can't come before the showing is done.
        KQQueue::main()->async([&c] {
            c.show();
            KQQueue::main()->async([&c] { c.hide(); });
        });
        auto outcome = UXSession::play(wait(c.waitFor, 5));
        EXPECT_TRUE(outcome.succeeded) << c.what << ": " << outcome.error;
        // The same wait again, now after the fact: an earlier sighting must not carry over into a
        // new script.
        EXPECT_FALSE(UXSession::play(wait(c.waitFor, 0)).succeeded) << c.what << ": gone before the wait began, it does not count";
    }

    // Shown for 10 ms while the step before ran: a page that step brought up counts too.
    reset();
    // Both times lie within the 1 second advance. The label is gone when the wait starts, which
    // then passes with 0 seconds on what the step before it saw.
    KQQueue::main()->after(0.5, [&] { cases[1].show(); });
    KQQueue::main()->after(0.51, [&] { cases[1].hide(); });
    auto outcome = UXSession::play(R"([{"step": "advance", "seconds": 1}, {"step": "waitFor", "text": "Unpairing", "seconds": 0}])");
    EXPECT_TRUE(outcome.succeeded) << outcome.error;
    KQQueue::main()->after(0.5, [&] { cases[1].show(); });
    KQQueue::main()->after(0.51, [&] { cases[1].hide(); });
    // Here the label comes and goes in the first advance, and the second one separates it from the
    // wait.
    outcome = UXSession::play(R"([{"step": "advance", "seconds": 1}, {"step": "advance", "seconds": 1},
        {"step": "waitFor", "text": "Unpairing", "seconds": 0}])");
    EXPECT_FALSE(outcome.succeeded) << "two steps back is too far";
}

TEST_F(UXSessionTapStepsTests, AFadedOutViewShowsNothingToAWaitOrATap) {
    auto panel = UXView::initWithFrame({0, 300, 320, 100});
    auto label = UXLabel::initWithFrame({0, 0, 100, 20});
    label->setText("Unpairing");
    panel->addSubview(label);
    page->view()->addSubview(panel);
    // Not quite zero, yet it counts as faded out. The panel is at 0 while its label keeps full
    // alpha, so the label is out of sight only through its parent.
    button->setAlpha(0.005);
    panel->setAlpha(0);
    // Turns an outcome into one string, so that a comparison shows the step's error when a script
    // fails unexpectedly.
    auto played = [](const char* script) {
        auto outcome = UXSession::play(script);
        return outcome.succeeded ? std::string("passed") : outcome.error;
    };
    EXPECT_EQ(played(R"([{"step": "waitFor", "text": "Unpairing", "seconds": 0}])"),
              "step 1 (waitFor): the text \"Unpairing\" did not show within 0 s");
    // For a wait that wants a text gone, being faded out is as good as being removed.
    EXPECT_EQ(played(R"([{"step": "waitFor", "text": "Unpairing", "gone": true, "seconds": 0}])"), "passed");
    EXPECT_EQ(played(R"([{"step": "tapText", "text": "Start"}])"), "step 1 (tapText): nothing showing \"Start\" can be tapped");
    EXPECT_TRUE(taps.empty());
    // Faded back in, both show again.
    panel->setAlpha(0.5);
    button->setAlpha(1);
    EXPECT_EQ(played(R"([{"step": "waitFor", "text": "Unpairing", "seconds": 0}, {"step": "tapText", "text": "Start"}])"), "passed");
    EXPECT_EQ(taps, std::vector<std::string>{"button"});
}

// A form's one row holds a field that starts editing when the row is selected, as entry forms do.
struct FieldRow : UXTableViewDataSource, UXTableViewDelegate {
    // The same cell is returned for each request, so the field, its text and its editing state do
    // not depend on a new cell being made.
    std::shared_ptr<UXTableViewCell> cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "field");
    std::shared_ptr<UXTextField> field = UXTextField::init();
    std::vector<std::string> edits;
    FieldRow() {
        cell->contentView()->addSubview(field);
        // Logs the text as it stands after each edit, so the list shows whether keys arrived one
        // by one.
        field->addActionForControlEvents([this](UXControl&) { edits.push_back(field->text()); }, UXControlEvents::EditingChanged);
    }
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 1; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override { return cell; }
    // This is what joins the two steps of the script: tapRow selects the row, and the selection
    // makes the field the one that typed keys go to.
    void tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath) override { field->becomeFirstResponder(); }
};

TEST_F(UXSessionTapStepsTests, APresentedFormsRowIsTappedOverThePageBelowAndTypedKeysReachTheFieldItsCellHolds) {
    auto form = UXViewController::init();
    auto formTable = UXTableView::initWithFrameStyle({0, 0, 320, 400}, UXTableViewStyle::Grouped);
    auto fieldRow = std::make_shared<FieldRow>();
    formTable->setDataSource(fieldRow);
    formTable->setDelegate(fieldRow);
    form->view()->addSubview(formTable);
    formTable->reloadData();
    page->presentViewControllerAnimatedCompletion(form, false, nullptr);
    runUntilIdle();
    // With no field editing yet, typing fails, so the later success must come from tapping the
    // row.
    EXPECT_FALSE(UXSession::play(R"([{"step": "type", "text": "7"}])").succeeded) << "nothing edits yet";

    int posted = 0;
    // Bound to this one field as the sender, unlike the edits log, which hears the field's control
    // event.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(UXTextFieldTextDidChangeNotification, fieldRow->field.get(), nullptr,
                                                                          [&posted](const KQNotification&) { ++posted; });
    auto outcome = UXSession::play(R"([{"step": "tapRow", "row": 0}, {"step": "type", "text": "72"}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_TRUE(rows->selected.empty()) << "the page under the form was tapped";
    EXPECT_EQ(fieldRow->field->text(), "72");
    EXPECT_EQ(fieldRow->edits, (std::vector<std::string>{"7", "72"})) << "each key is an edit the field's actions hear";

    // A refusing delegate keeps the text; an ended edit takes no more keys.
    struct Refuses : UXTextFieldDelegate {
        // Only the answer matters: false for whatever change is proposed.
        bool textFieldShouldChangeCharactersInRangeReplacementString(UXTextField&, size_t, size_t, const std::string&) override { return false; }
    };
    auto refuses = std::make_shared<Refuses>();
    fieldRow->field->setDelegate(refuses);
    // The key counts as taken because a field is editing, even though the delegate turns the
    // change down. False is for the case at the end, where nothing edits.
    EXPECT_TRUE(UXTestDriver::typeText("5"));
    EXPECT_EQ(fieldRow->field->text(), "72");
    EXPECT_EQ(posted, 2) << "a change notification per accepted key only";
    // Removed before the deletion below, so posted keeps the count that was just checked.
    KQNotificationCenter::defaultCenter().removeObserver(token);
    // Without the refusing delegate edits go through again, and deleting turns "72" into "7".
    fieldRow->field->setDelegate({});
    EXPECT_TRUE(UXTestDriver::deleteBackward());
    EXPECT_EQ(fieldRow->field->text(), "7");
    fieldRow->field->resignFirstResponder();
    EXPECT_FALSE(UXTestDriver::typeText("1"));
}

}  // namespace
