// The workout detail screen (title, sharing, closing on deletion, the
// history palette), its collapsible header and its metric-pair row.

#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"

#include <thread>

#include "fitness/shell/DizoridIrirorevorAruvararur.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/shell/FitnessOWDReporter.h"
#include "fitness/shell/FitnessShareImages.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "fitness/workouts/QYWorkoutDetailExpandingHeaderView.h"
#include "fitness/workouts/QYWorkoutDetailTwoValueTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailViewController.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/kits/healthinterface/XJWorkoutRouteViews.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/ui/UXActivityTypes.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Drives the workout detail screen, its collapsible section header and its two-value row, mostly
// through the calls a user or the system would cause. SetUp makes the formatter, model, sample
// workout and key window; the screen tests build a controller with screen() and, where navigation
// matters, place it over a plain root with stack(). Deletions arrive through the notification
// centre, and shares are read back from the submitted diagnostics metrics. Work queued for the
// main thread runs when a test drains it with runUntilIdle(), so several tests assert both before
// and after that call.
class DetailScreenTest : public WorkoutDetailFixture {
protected:
    void SetUp() override {
        // The base fixture goes first: manager and store, which the following lines pass on, come
        // from it.
        WorkoutDetailFixture::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(manager, store);
        model = KVUIModel::initWithHealthStore(store);
        run = workout();
        FitnessOWDReporter::setSharedOWDReporter(FitnessOWDReporter::initWithServerConnection(OWDServerConnection::initWithComponentId(67)));
        window = UXWindow::initWithFrame({0, 0, 375, 667});
        // The window has to be key, because the peek test expects the share sheet on the key
        // window's root controller.
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The reporter is set through a static setter, so without this reset it would stay in
        // place for the tests that follow.
        FitnessOWDReporter::setSharedOWDReporter(nullptr);
        WorkoutDetailFixture::TearDown();
    }
    // Each call makes a new half-hour workout with the same type, dates and totals but its own
    // UUID. The deletion test relies on that: a second workout() looks the same as run and yet
    // must not count as it.
    static XJWorkoutRef workout() {
        XJWorkout::Totals totals;
        totals.totalEnergyBurned = XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), 300);
        totals.totalDistance = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnitWithMetricPrefixKilo(), 5);
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(kStart), KQDate(kStart + 1800), {}, totals);
    }
    std::shared_ptr<QYWorkoutDetailViewController> screen(const XJWorkoutRef& w) {
        return QYWorkoutDetailViewController::initWithWorkoutHealthStoreModelFormattingManager(w, store, model, formatting);
    }
    // A list, then the given controllers, shown in the window.
    std::shared_ptr<UXNavigationController> stack(std::vector<std::shared_ptr<UXViewController>> above) {
        // The plain root gives the screen something to be popped to and adds one to the count:
        // stack({detail, routePage}) leaves three controllers.
        auto navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
        window->setRootViewController(navigation);
        for (const auto& controller : above) navigation->pushViewControllerAnimated(controller, false);
        // Draining here lets the appearance work of the pushes finish, so callers start from a
        // settled screen.
        runUntilIdle();
        return navigation;
    }
    // Wraps each UUID in a deleted-object record and posts them all in one notification, so a
    // single post can mix the shown workout with others.
    void postDeletion(const std::vector<KQUUID>& uuids, bool offMainThread) {
        std::vector<KQValue> records;
        for (const auto& uuid : uuids) records.emplace_back(XJDeletedObjectRecord::recordWithDeletedObject({uuid, {}}));
        // The records are captured by value, so the same closure can run here or on another thread
        // without sharing the local vector.
        auto post = [records] {
            KQNotificationCenter::defaultCenter().postNotificationName(
                RorovezUdariruDurAzeduroDavidavavedi, nullptr, KQDictionary{{QYDeletedWorkoutObjectsNotificationInfoKey, KQArray(records)}});
        };
        if (offMainThread)
            std::thread(post).join();
        else
            post();
    }
    // Counts what has been submitted so far under the share identifier. It grows through a test,
    // so the sharing test expects 0, then 1, then 2.
    size_t shareMetrics() const { return KQDiagnosticsTesting::submittedMetrics(kQYShareMetricIdentifier).size(); }

    std::shared_ptr<QYWorkoutFormattingManager> formatting;
    std::shared_ptr<KVUIModel> model;
    XJWorkoutRef run;
    std::shared_ptr<UXWindow> window;
};

TEST_F(DetailScreenTest, TheTitleIsThePlainDetailDateAndTheTableIsBlackAndUnselectable) {
    auto detail = screen(run);
    stack({detail});
    // The formatter returns attributed text while the navigation title is plain, so just the
    // characters are compared.
    EXPECT_EQ(detail->navigationItem()->title(), formatting->formattedDateForWorkoutContext(*run, QYWorkoutDetailDisplayContext)->string());
    EXPECT_EQ(detail->navigationItem()->largeTitleDisplayMode(), 2) << "large titles never";
    ASSERT_TRUE(detail->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(detail->navigationItem()->rightBarButtonItem()->systemItem(), UXBarButtonSystemItem::Action);
    EXPECT_FALSE(detail->tableView()->allowsSelection());
    // The cast selects the data source interface inside the object. With several base classes that
    // part can have another address than the object itself, so the pointers are compared as the
    // same interface type.
    EXPECT_EQ(detail->tableView()->dataSource().get(), static_cast<UXTableViewDataSource*>(detail->dataSource().get()));
    EXPECT_EQ(detail->dataSource()->delegate().get(), static_cast<QYWorkoutDetailNavigationDelegate*>(detail.get()));
}

TEST_F(DetailScreenTest, SharingOffersTextThenImageAndReportsEveryCompletion) {
    auto detail = screen(run);
    stack({detail});
    // Going through the bar button instead of calling shareTapped() also proves that the button is
    // wired to the screen.
    ASSERT_TRUE(detail->navigationItem()->rightBarButtonItem()->_tap());
    auto sheet = detail->_lastShareSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(detail->presentedViewController(), sheet) << "from the screen inside a stack";
    ASSERT_EQ(sheet->activityItems().size(), 2u);
    EXPECT_EQ(sheet->activityItems()[0].text, formatting->shareTextForWorkout(*run));
    EXPECT_TRUE(sheet->activityItems()[1].image);
    EXPECT_EQ(sheet->excludedActivityTypes(), ShareSheetExcludedActivityTypes());
    // An excluded activity type is refused, and the count on the next line shows that the refusal
    // reports nothing.
    EXPECT_FALSE(sheet->_completeWithActivityType(UXActivityTypeAddToReadingList)) << "excluded";
    EXPECT_EQ(shareMetrics(), 0u);
    EXPECT_TRUE(sheet->_completeWithActivityType(UXActivityTypeMessage));
    EXPECT_EQ(shareMetrics(), 1u);
    // The metric holds a general record. The cast yields null for any other event type, which is
    // why it is asserted before its fields are read.
    auto sent = std::dynamic_pointer_cast<QYActivityOWDActivityCompanionShareEvent>(
        KQDiagnosticsTesting::submittedMetrics(kQYShareMetricIdentifier).back().record);
    ASSERT_TRUE(sent);
    EXPECT_EQ(int32_t(sent->item()), 1);
    EXPECT_EQ(sent->shareDestination(), QYActivityOWDShareDestination::Messages);
    // The first sheet's remaining work is drained before the preview action presents a second one.
    runUntilIdle();

    // Cancelling still reports one, with no destination; the preview action shares too.
    auto actions = detail->previewActionItems();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->style(), UXPreviewActionStyle::Default);
    actions[0]->_choose(detail);
    ASSERT_TRUE(detail->_lastShareSheet());
    // Comparing with the first sheet proves that a new one was presented; otherwise the old
    // pointer would satisfy the check above.
    EXPECT_NE(detail->_lastShareSheet(), sheet);
    EXPECT_TRUE(detail->_lastShareSheet()->_cancel());
    // The count rises from 1 to 2 although nothing was shared. A cancelled share differs from a
    // completed one by its missing destination, not by a missing event.
    ASSERT_EQ(shareMetrics(), 2u);
    auto cancelled = std::dynamic_pointer_cast<QYActivityOWDActivityCompanionShareEvent>(
        KQDiagnosticsTesting::submittedMetrics(kQYShareMetricIdentifier).back().record);
    EXPECT_FALSE(cancelled->hasShareDestination());
}

TEST_F(DetailScreenTest, APeekPreviewSharesFromTheKeyWindowsRoot) {
    auto root = UXViewController::init();
    window->setRootViewController(root);
    auto detail = screen(run);
    // The view is loaded without pushing the controller, so the screen has no navigation stack to
    // present from, as in a peek.
    detail->loadViewIfNeeded();
    detail->shareTapped();
    ASSERT_TRUE(detail->_lastShareSheet());
    EXPECT_EQ(root->presentedViewController(), detail->_lastShareSheet());
}

TEST_F(DetailScreenTest, DeletionOfTheShownWorkoutPopsBelowTheFirstDetailAndOthersChangeNothing) {
    auto detail = screen(run);
    // With the route page on top, the screen is not the visible controller, so closing it must
    // remove the page above it as well.
    auto routePage = XJWorkoutRouteViewController::initWithLocationReadingsTitleSharingEnabledShareTextExcludedActivityTypes(
        XJLocationReadings::initWithLocationsWorkout({}, run), "Run", true, "text", {});
    auto navigation = stack({detail, routePage});

    // A fresh workout() has a UUID that no screen shows. The queue is drained before checking, so
    // a wrongly queued pop would be seen.
    postDeletion({workout()->UUID()}, false);
    runUntilIdle();
    EXPECT_EQ(navigation->viewControllers().size(), 3u) << "another workout";

    // The shown workout is second in the batch, so the screen has to look through all the records
    // and not just the first. The post also comes from another thread.
    postDeletion({workout()->UUID(), run->UUID()}, true);
    EXPECT_EQ(navigation->viewControllers().size(), 3u) << "the pop waits for the main queue";
    runUntilIdle();
    // List, detail and route page shrink to the list alone: three controllers become one in a
    // single pop.
    ASSERT_EQ(navigation->viewControllers().size(), 1u) << "the route page closes with the screen";
    EXPECT_TRUE(log().containsLine("Workout " + run->UUID().UUIDString() + " was deleted while in workout detail view."));

    // At the root of a stack, or outside one, nothing happens.
    auto rootDetail = screen(run);
    // Here the screen is itself the root, so there is no controller beneath it to return to and
    // the stack must keep its one entry.
    auto own = UXNavigationController::initWithRootViewController(rootDetail);
    auto loose = screen(run);
    postDeletion({run->UUID()}, false);
    runUntilIdle();
    EXPECT_EQ(own->viewControllers().size(), 1u);
    EXPECT_FALSE(loose->navigationController());
}

TEST_F(DetailScreenTest, ThePaletteIsDetachedOnAppearAndAttachedOnDisappearUnlessTheRouteIsOnTop) {
    auto history = DizoridIrirorevorAruvararur::initWithRootViewControllerDateCache(UXViewController::init(), FitnessDateCache::init());
    window->setRootViewController(history);
    auto detail = screen(run);
    // Attaching with no controller is enough to bring the palette into being;
    // existingPaletteForEdge looks up a palette and the assertion below needs one to exist.
    history->attachPaletteToViewController(nullptr);  // as the first day pager does
    auto palette = history->existingPaletteForEdge(2);
    ASSERT_TRUE(palette);
    history->pushViewControllerAnimated(detail, false);
    runUntilIdle();
    EXPECT_FALSE(palette->isAttached()) << "the push made the screen appear";
    history->pushViewControllerAnimated(XJWorkoutRouteViewController::initWithLocationReadingsTitleSharingEnabledShareTextExcludedActivityTypes(
                                            nullptr, "", true, "", {}),
                                        false);
    runUntilIdle();
    // Detached by hand so that the check after the direct viewWillDisappear call shows the effect
    // of that call alone, whatever the push did before.
    history->detachPalette();
    detail->viewWillDisappear(false);
    EXPECT_FALSE(palette->isAttached()) << "the route page is on top";
    // Popping the route page makes the screen the top controller again, so the same
    // viewWillDisappear call must now attach the palette.
    history->popViewControllerAnimated(false);
    runUntilIdle();
    detail->viewWillDisappear(false);
    EXPECT_TRUE(palette->isAttached());
}

TEST_F(DetailScreenTest, TheHeaderTellsItsDelegateBeforeItsSectionAndFlipsItsChevron) {
    // Stores the header's section as it stands at the moment of the call. That is how the test can
    // see whether the delegate is told before or after the section changes.
    struct Recorder : QYWorkoutDetailExpandingHeaderViewDelegate {
        std::vector<std::pair<int64_t, bool>> calls;
        void expandingHeaderViewDidChangeExpanded(QYWorkoutDetailExpandingHeaderView& header, bool expanded) override {
            calls.emplace_back(header.section(), expanded);
        }
    };
    auto recorder = std::make_shared<Recorder>();
    auto header = QYWorkoutDetailExpandingHeaderView::initWithReuseIdentifier("header");
    header->setDelegate(recorder);
    // Only the 25 follows the user's text size; the 14 is added unscaled.
    EXPECT_DOUBLE_EQ(QYWorkoutDetailExpandingHeaderView::preferredHeight(),
                     UXFont::preferredFontForTextStyle(UXFontTextStyleCallout)->_scaledValueForValue(25) + 14);
    // The expanded state is applied before the section, so the delegate hears section 0 even
    // though 4 is being set. A delegate that looks up its section during this call gets the
    // previous one.
    header->configureWithTitleSectionExpanded("Splits", 4, true);
    EXPECT_EQ(recorder->calls, (std::vector<std::pair<int64_t, bool>>{{0, true}})) << "told while the section is still a new header's 0";
    EXPECT_EQ(header->section(), 4);
    EXPECT_EQ(header->titleLabel()->text(), "Splits");

    // Reuse replaces the section with the largest 64-bit value and drops the title, but leaves the
    // expanded state alone until the next configure call.
    header->prepareForReuse();
    EXPECT_EQ(header->section(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(header->title(), std::nullopt);
    EXPECT_TRUE(header->expanded()) << "kept until configured again";

    // Cleared so that the last transform record found below belongs to the tap and not to the
    // earlier configuration.
    UXAnimationTesting::clearRecords();
    // The tap turns true into false and tells the delegate. Since the header was not configured
    // after reuse, the section reported is still the largest 64-bit value.
    header->expandButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_FALSE(header->expanded());
    ASSERT_EQ(recorder->calls.size(), 2u);
    EXPECT_EQ(recorder->calls.back(), (std::pair<int64_t, bool>{std::numeric_limits<int64_t>::max(), false}));
    auto records = UXAnimationTesting::recordsChanging(*header->expandButton(), "transform");
    ASSERT_FALSE(records.empty());
    EXPECT_DOUBLE_EQ(records.back().duration, 0.15);
    EXPECT_TRUE(header->expandButton()->transform().isIdentity());
    // Expanded shows the chevron flipped vertically by a scale of 1, -1, and collapsed shows it
    // untransformed. Restoring sets the same look as a tap, without the delegate call.
    header->restoreExpandedState(true);
    EXPECT_EQ(header->expandButton()->transform(), GRAffineTransform::scale(1, -1));
    EXPECT_EQ(recorder->calls.size(), 2u) << "restoring tells nobody";
}

TEST_F(DetailScreenTest, ThePairRowsConstraintsAndSeparator) {
    auto cell = QYWorkoutDetailTwoValueTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "pair");
    EXPECT_EQ(QYWorkoutDetailTwoValueTableViewCell::preferredHeightForWorkout(nullptr), 74);
    // Laid out on a wide screen: the left pair at the margin, the right pair at the second column, the values'
    // baselines 30 under their titles'.
    cell->configureWithTitle1Value1("Time", UXAttributedString::initWithString("30:00"));
    cell->configureWithTitle2Value2("Distance", UXAttributedString::initWithString("5.00KM"));
    cell->setFrame({0, 0, 375, 74});
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->titleLabel1()->text(), "Time");
    const auto& content = *cell->contentView();
    // Labels may sit inside nested containers, so the frame is converted to the content view
    // first. The baseline is then the label's top plus its own first-baseline offset.
    auto at = [&](const std::shared_ptr<UXLabel>& label) {
        const GRRect frame = label->superview()->convertRectToView(label->frame(), &content);
        return std::pair{frame.x(), frame.y() + label->firstBaseline()};
    };
    struct Case {
        const char* name;
        std::shared_ptr<UXLabel> label;
        double x, baseline;
    };
    for (const Case& c : {Case{"left title", cell->titleLabel1(), 15, 28}, Case{"right title", cell->titleLabel2(), 168, 28},
                          Case{"left value", cell->valueLabel1(), 15, 58}, Case{"right value", cell->valueLabel2(), 168, 58}}) {
        const auto [x, baseline] = at(c.label);
        EXPECT_DOUBLE_EQ(x, c.x) << c.name;
        // Half a point is one pixel at the screen scale of 2 set in SetUp, which leaves room for
        // the baseline being rounded to the pixel grid.
        EXPECT_NEAR(baseline, c.baseline, 0.5) << c.name;
    }
    // Relies on the height being the last constraint in the list. At 999 it is just below
    // required, so a different height imposed by the table wins without a conflict.
    const auto& height = cell->_constraints().back();
    EXPECT_EQ(height->constant(), 74);
    EXPECT_EQ(height->priority(), 999);
    cell->setHidesSeparator(true);
    EXPECT_TRUE(cell->separatorView()->isHidden());
    cell->setHidesSeparator(false);
    EXPECT_FALSE(cell->hidesSeparator());
    EXPECT_FALSE(cell->separatorView()->isHidden());
    // Missing values must clear the labels; otherwise a reused row would keep showing the previous
    // workout's pair.
    cell->configureWithTitle1Value1(std::nullopt, nullptr);
    EXPECT_EQ(cell->titleLabel1()->text(), std::nullopt);
    EXPECT_EQ(cell->valueLabel1()->attributedText(), nullptr);
}

}  // namespace
