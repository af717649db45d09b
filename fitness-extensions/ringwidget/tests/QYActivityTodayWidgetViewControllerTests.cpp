// The today widget in process: the size table, the value lines with and
// without a summary, the lock switch and its update results, taps.

#include <gtest/gtest.h>

#include <tuple>

#include "fitness-extensions/ringwidget/QYActivityTodayWidgetViewController.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Gives each test a fresh widget with its view loaded and an extension context that records opened
// URLs. Helpers save a summary for today and run one update to idle.
class TodayWidgetTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        widget = QYActivityTodayWidgetViewController::initWithLayoutNameBundle();
        context = UXExtensionContext::init();
        widget->setExtensionContext(context);
        widget->loadViewIfNeeded();
        // Lets queued work finish, the lock listener's registration included, before a test
        // changes the lock state.
        runUntilIdle();
    }
    // The goals are fixed at 300 kcal, 30 minutes and 12 hours, so a test picks a ring's share by
    // its value: 150 kcal is half the move goal. A wheelchair value of 2 brings the wheelchair
    // title, the default 1 does not.
    void saveToday(double kilocalories, double minutes, double hours, int64_t wheelchair = 1) {
        auto q = [](const char* unit, double value) {
            return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value);
        };
        XJActivitySummary::Values values;
        values.dateComponents = XJDateOfBirthComponentsFromDate(KQDate::now());
        values.activeEnergyBurned = q("kcal", kilocalories);
        values.activeEnergyBurnedGoal = q("kcal", 300);
        values.orvaneExerciseTime = q("min", minutes);
        values.orvaneExerciseTimeGoal = q("min", 30);
        values.orvaneStandHours = q("count", hours);
        values.orvaneStandHoursGoal = q("count", 12);
        values.wheelchairUse = wheelchair;
        QYActivityTodayWidgetViewController::_healthStore()->saveObjectWithCompletion(
            XJActivitySummary::activitySummaryWithValues(values), [](bool, KQErrorRef) {});
        runUntilIdle();
    }
    std::vector<UXWidgetUpdateResult> update() {
        // Shared with the callback because the query stays live and can report after this method
        // has returned. The caller gets a copy, so later results don't show in it.
        auto results = std::make_shared<std::vector<UXWidgetUpdateResult>>();
        widget->widgetPerformUpdateWithCompletionHandler([results](UXWidgetUpdateResult r) { results->push_back(r); });
        runUntilIdle();
        return *results;
    }
    static std::string text(const std::shared_ptr<UXLabel>& label) {
        // The value lines are attributed while other labels may hold plain text; a label with
        // neither reads as an empty string.
        auto attributed = label->attributedText();
        return attributed ? attributed->string() : label->text().value_or("");
    }
    void TearDown() override {
        // The main bundle is process-wide, so a string table installed by one test must not reach
        // the next.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<QYActivityTodayWidgetViewController> widget;
    std::shared_ptr<UXExtensionContext> context;
};

TEST_F(TodayWidgetTest, NarrowAndOtherScreensTakeTheirSizes) {
    const auto narrow = QYActivityTodayWidgetViewController::metricsForScreenWidth(320);
    const auto other = QYActivityTodayWidgetViewController::metricsForScreenWidth(375);
    EXPECT_EQ(std::vector<double>({narrow.ringDiameter, narrow.margin, narrow.valueFontSize, narrow.contentHeight}),
              std::vector<double>({66, 16, 22, 98}));
    EXPECT_EQ(std::vector<double>({other.ringDiameter, other.margin, other.valueFontSize, other.contentHeight}),
              std::vector<double>({72, 18, 25, 110}));

    // A widget loaded on each screen takes its row.
    const struct {
        double width, ring, font, height;
    } screens[] = {{320, 66, 22, 98}, {414, 72, 25, 110}};
    for (const auto& c : screens) {
        SCOPED_TRACE(c.width);
        // The screen is set before the widget is made, as loading takes its sizes from the
        // screen's width.
        UXScreenTesting::configureMainScreen({c.width, 736}, 2);
        auto loaded = QYActivityTodayWidgetViewController::initWithLayoutNameBundle();
        loaded->loadViewIfNeeded();
        EXPECT_EQ(loaded->ringView()->frame().size, (GRSize{c.ring, c.ring}));
        EXPECT_EQ(loaded->preferredContentSize().height, c.height);
        EXPECT_EQ(loaded->smallCapsValueFont()->pointSize(), c.font);
    }
}

TEST_F(TodayWidgetTest, AnUnlockedUpdateShowsTodaysValuesAndADayWithoutASummaryFails) {
    // With nothing saved the update fails, yet its query keeps running, which is what the next
    // update meets.
    EXPECT_EQ(update(), std::vector<UXWidgetUpdateResult>{UXWidgetUpdateResult::Failed});
    const std::string empty = text(widget->exerciseValueLabel());
    saveToday(150, 22.5, 7);
    EXPECT_EQ(update(), std::vector<UXWidgetUpdateResult>{});  // the running query answers through the first completion
    const std::string exercise = text(widget->exerciseValueLabel());
    EXPECT_NE(exercise, empty);
    EXPECT_NE(exercise.find("22"), std::string::npos) << exercise;  // half to even, no fraction
    EXPECT_EQ(exercise.find("22.5"), std::string::npos) << exercise;
    // Two updates but one sync: the second start returned early, before asking for another.
    EXPECT_EQ(XJHealthStoreTesting::forcedSyncCount(), 1u);
}

TEST_F(TodayWidgetTest, UnitsStandInCapitalsOfTheUsersLanguageAndOnlyTheyTakeTheSmallCapitals) {
    // The widget's own string table: the unit is its "min", the line its "%@/%@ %@".
    KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_RINGWIDGET_RESOURCES));
    saveToday(150, 22, 7);
    // Turkish raises "i" to the dotted capital, which is two bytes but one UTF-16 unit. The line
    // is thus 10 bytes and 9 units long, and the unit starts at 9 - 3 = 6 in both languages.
    const struct {
        const char* locale;
        const char* line;  // the unit ends it, three UTF-16 units long
    } cases[] = {{"en_US", "22/30 MIN"}, {"tr_TR", "22/30 M\xC4\xB0N"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        // Made after the locale is set, so that nothing in the widget was formatted under the
        // previous one.
        widget = QYActivityTodayWidgetViewController::initWithLayoutNameBundle();
        widget->setExtensionContext(context);
        widget->loadViewIfNeeded();
        update();
        auto line = widget->exerciseValueLabel()->attributedText();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->string(), c.line);
        const size_t unitAt = line->length() - 3;
        // The character just before the unit is the space, which must still have the ordinary
        // font.
        EXPECT_NE(line->attributesAtIndex(unitAt - 1).font, widget->smallCapsValueFont());
        for (size_t i = unitAt; i < line->length(); ++i) EXPECT_EQ(line->attributesAtIndex(i).font, widget->smallCapsValueFont()) << i;
    }
}

TEST_F(TodayWidgetTest, ALockedUpdateShowsTheMessageAndStartsNoSyncOrQuery) {
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    // Showing the locked message counts as new data, not as a failure.
    EXPECT_EQ(update(), std::vector<UXWidgetUpdateResult>{UXWidgetUpdateResult::NewData});
    EXPECT_TRUE(widget->isDeviceLocked());
    EXPECT_EQ(XJHealthStoreTesting::forcedSyncCount(), 0u);
    EXPECT_FALSE(widget->dataProvider()->isRefreshing());
    // Moves the clock on far enough for the message to have taken the place of the text, so the
    // end alphas can be compared exactly.
    advance(0.2);
    EXPECT_EQ(widget->deviceLockedLabel()->alpha(), 1);
    EXPECT_EQ(widget->textContainerView()->alpha(), 0);
}

TEST_F(TodayWidgetTest, ALockChangeUpdatesOnlyOnARealChangeAndTheRingViewStays) {
    EXPECT_FALSE(widget->isDeviceLocked());
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    EXPECT_TRUE(widget->isDeviceLocked());
    EXPECT_FALSE(widget->ringView()->isHidden());
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_FALSE(widget->isDeviceLocked());
    // Locking asked for no sync, so this one comes from the update that the unlock started.
    EXPECT_EQ(XJHealthStoreTesting::forcedSyncCount(), 1u);
    // Sets the state the device already has; the count staying at 1 shows that no second update
    // was made.
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_EQ(XJHealthStoreTesting::forcedSyncCount(), 1u);
}

TEST_F(TodayWidgetTest, AQueryRunningThroughALockKeepsAnsweringTheFirstUpdateAfterTheUnlock) {
    saveToday(100, 10, 3);
    // Called by hand, since the fixture loads the view but doesn't make it appear.
    widget->viewDidAppear(false);
    auto first = std::make_shared<std::vector<UXWidgetUpdateResult>>();
    // Its own list is kept instead of using update(), because this completion must be watched
    // through the lock and the unlock.
    widget->widgetPerformUpdateWithCompletionHandler([first](UXWidgetUpdateResult r) { first->push_back(r); });
    runUntilIdle();
    ASSERT_EQ(*first, std::vector<UXWidgetUpdateResult>{UXWidgetUpdateResult::NewData});
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    EXPECT_TRUE(widget->isDeviceLocked());
    // Locking hides the values but leaves the query running, so the unlock finds it still in
    // place.
    EXPECT_TRUE(widget->dataProvider()->isRefreshing());
    EXPECT_FALSE(widget->ringView()->isHidden());

    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_FALSE(widget->isDeviceLocked());
    EXPECT_EQ(XJHealthStoreTesting::forcedSyncCount(), 1u) << "the unlock's update started nothing new";
    // Counted here so that the check below depends on the new save alone, whatever was reported
    // around the lock.
    const size_t answered = first->size();
    saveToday(200, 20, 4);
    // The one new result arrives at the completion from before the lock, and the label shows its
    // 20 minutes.
    EXPECT_EQ(first->size(), answered + 1);
    EXPECT_EQ(first->back(), UXWidgetUpdateResult::NewData);
    EXPECT_NE(text(widget->exerciseValueLabel()).find("20"), std::string::npos);
}

TEST_F(TodayWidgetTest, RightToLeftPutsTheRingsAtTheRightEdgeAndTheTextToTheirLeft) {
    auto root = widget->view();
    root->setFrame({0, 0, 375, 110});
    // Frames are worked out in this method, so it is called directly after the root's size or
    // direction changes.
    widget->viewWillLayoutSubviews();
    EXPECT_EQ(widget->ringView()->frame().origin.x, 18);
    // Margin, ring and margin again: the text starts at 108.
    EXPECT_EQ(widget->textContainerView()->frame().origin.x, 18 + 72 + 18);

    root->setSemanticContentAttribute(UXSemanticContentAttribute::ForceRightToLeft);
    widget->viewWillLayoutSubviews();
    const GRRect ring = widget->ringView()->frame(), text = widget->textContainerView()->frame();
    // The ring starts at 375 - 18 - 72 = 285 and is centred at y = 19. The text runs from 0 to
    // 267, which leaves the same margin of 18 before the ring.
    EXPECT_EQ(ring.origin.x, 375 - 18 - 72);
    EXPECT_EQ(ring.origin.y, (110 - 72) / 2);
    EXPECT_EQ(text.origin.x, 0);
    EXPECT_EQ(text.size.width, 375 - 18 - 72 - 18);
    // The snapshot takes the ring view's place once the rings settle, so a differing frame would
    // make the rings jump.
    EXPECT_EQ(widget->ringViewSnapshot()->frame(), ring);
}

TEST_F(TodayWidgetTest, TheStandColumnSitsAtItsOffsetUnlessTheExerciseValuePushesItEightPointsPast) {
    // The toolkit's resolver keeps inequalities and lower priorities as data: check them as such.
    const KQObject* stand = widget->standTitleLabel().get();
    const KQObject* exercise = widget->exerciseValueLabel().get();
    const KQObject* container = widget->textContainerView().get();
    // The flags prove that both constraints were met in the loop; without them an empty or changed
    // set would pass unchecked.
    bool offset = false, pushed = false;
    for (const auto& c : widget->labelConstraints()) {
        const auto second = c->secondAnchor();
        // Skips constraints on other items or edges, and those with no second anchor to compare.
        if (c->firstAnchor().item().get() != stand || c->firstAnchor().attribute() != UXLayoutAttribute::Leading || !second)
            continue;
        if (second->item().get() == container) {
            offset = true;
            EXPECT_EQ(c->relation(), UXLayoutRelation::Equal);
            EXPECT_EQ(c->constant(), 112);
            // Below required, so it gives way to the rule beneath. With the exercise value ending
            // at 90 the column stays at 112, as 98 is enough; ending at 110 it needs 118, and the
            // offset yields.
            EXPECT_EQ(c->priority(), 750);
        } else if (second->item().get() == exercise) {
            pushed = true;
            EXPECT_EQ(second->attribute(), UXLayoutAttribute::Trailing);
            EXPECT_EQ(c->relation(), UXLayoutRelation::GreaterThanOrEqual);
            EXPECT_EQ(c->constant(), 8);
            EXPECT_EQ(c->priority(), UXLayoutPriorityRequired);
        }
    }
    EXPECT_TRUE(offset);
    EXPECT_TRUE(pushed);
}

// Runs of segments of one colour, in drawing order: (red, alpha, segments).
std::vector<std::tuple<double, double, size_t>> strokeRuns(const UXImage& image) {
    std::vector<std::tuple<double, double, size_t>> runs;
    for (const auto& op : image.operations()) {
        EXPECT_EQ(op.kind, UXDrawOperation::Kind::StrokeLine);
        const double red = op.color->red(), alpha = op.color->alpha();
        // A new run starts when red or alpha changes, as red tells the rings apart and alpha tells
        // a track from its arc. A 64 segment track followed by a 32 segment arc of the same red
        // gives two runs.
        if (runs.empty() || std::get<0>(runs.back()) != red || std::get<1>(runs.back()) != alpha)
            runs.emplace_back(red, alpha, 0);
        ++std::get<2>(runs.back());
    }
    return runs;
}

TEST_F(TodayWidgetTest, OnceTheRingsSettleTheSnapshotShowsEachRingsShareOfItsGoal) {
    using Runs = std::vector<std::tuple<double, double, size_t>>;
    // A view given no summary draws just the three faint tracks, 64 segments each.
    auto alone = XJActivityRingView::initWithFrame({0, 0, 40, 40});
    EXPECT_EQ(strokeRuns(*alone->_snapshotImage()), (Runs{{0.98, 0.25, 64}, {0.65, 0.25, 64}, {0, 0.25, 64}}));
    // An empty frame leaves nothing to draw, but an image is still returned.
    EXPECT_TRUE(XJActivityRingView::initWithFrame({})->_snapshotImage()->operations().empty());

    saveToday(150, 30, 30);  // half the move goal, the exercise goal, two and a half stand goals
    // The rings are expected to settle in a view that has appeared, so this comes before the
    // update.
    widget->viewDidAppear(false);
    EXPECT_EQ(update(), std::vector<UXWidgetUpdateResult>{UXWidgetUpdateResult::NewData});
    // Runs the ring animation to its end; the snapshot is compared only after that.
    advance(2);
    auto snapshot = widget->ringViewSnapshot();
    ASSERT_TRUE(snapshot && snapshot->image());
    EXPECT_EQ(snapshot->alpha(), 1);
    EXPECT_EQ(widget->ringView()->alpha(), 0);
    const auto& image = *snapshot->image();
    // Each track is followed by its arc. 150/300 fills 32 of 64 segments and 30/30 all 64, while
    // 30/12 = 2.5 is held at one full turn of 64.
    EXPECT_EQ(strokeRuns(image), (Runs{{0.98, 0.25, 64}, {0.98, 1, 32}, {0.65, 0.25, 64}, {0.65, 1, 64}, {0, 0.25, 64},
                                       {0, 1, 64}}));
    // The move arc starts at the top and, at half its goal, ends at the bottom.
    const auto& first = image.operations()[64];
    // The first 64 operations are the move track, so the arc's 32 segments are operations 64 to
    // 95.
    const auto& last = image.operations()[64 + 31];
    const GRSize size = widget->ringView()->bounds().size;
    EXPECT_NEAR(first.from.x, size.width / 2, 1e-9);
    // Y grows downwards, so a value under half the height is in the upper half.
    EXPECT_LT(first.from.y, size.height / 2);
    EXPECT_NEAR(last.to.x, size.width / 2, 1e-9);
    EXPECT_GT(last.to.y, size.height / 2);
}

TEST_F(TodayWidgetTest, ATapOpensTheTodayPage) {
    widget->launchAppButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // The context set in the fixture records the URL, so the tap can be checked without another
    // app being opened.
    EXPECT_EQ(context->openedURLs(), std::vector<std::string>{"activitytoday://home"});
}

TEST_F(TodayWidgetTest, WithoutASummaryTheStoredWheelchairUseChoosesTheStandTitleAndASummaryOverridesIt) {
    auto wheelchair = [&] { return text(widget->standTitleLabel()).find("WHEELCHAIR") != std::string::npos; };
    EXPECT_EQ(update(), std::vector<UXWidgetUpdateResult>{UXWidgetUpdateResult::Failed});
    EXPECT_FALSE(wheelchair()) << "nothing stored: not a wheelchair user";

    // Stored on its own, with no summary, so the title has just this characteristic to go by.
    ASSERT_TRUE(QYActivityTodayWidgetViewController::_healthStore()->_setWheelchairUseError(2, nullptr));
    // A new widget is needed because the first one's query still runs: another update there would
    // report nothing, not the failure expected below.
    widget = QYActivityTodayWidgetViewController::initWithLayoutNameBundle();
    widget->setExtensionContext(context);
    widget->loadViewIfNeeded();
    EXPECT_EQ(update(), std::vector<UXWidgetUpdateResult>{UXWidgetUpdateResult::Failed});
    EXPECT_TRUE(wheelchair()) << "no summary yet: the stored wheelchair use";
    // The summary says 1 while the store still says 2, so the title shows which of them wins.
    saveToday(10, 1, 1, 1);  // the running query answers with it
    EXPECT_FALSE(wheelchair()) << "the summary's own wheelchair use";
}

TEST_F(TodayWidgetTest, TheStandTitleTakesTheWheelchairSuffixAndATextSizeChangeReplacesOnlyItsOwnConstraints) {
    saveToday(10, 1, 1, 2);
    update();
    const std::string wheelchair = text(widget->standTitleLabel());
    EXPECT_NE(wheelchair.find("WHEELCHAIR"), std::string::npos) << wheelchair;

    // A copy, not a reference: it keeps the old constraints alive after the widget drops them, so
    // they can still be asked whether they are active.
    const auto before = widget->labelConstraints();
    ASSERT_FALSE(before.empty());
    // A constraint between two labels may be held by a label and not by the container, so the
    // label's own count is taken as well.
    const size_t heldByLabel = widget->exerciseValueLabel()->constraints().size();
    KQNotificationCenter::defaultCenter().postNotificationName(UXContentSizeCategoryDidChangeNotification);
    const auto after = widget->labelConstraints();
    // Equal sizes alone would not show a replacement; the two loops below check that the old set
    // is off and the new one on.
    EXPECT_EQ(after.size(), before.size());
    for (const auto& c : before) EXPECT_FALSE(c->isActive());
    for (const auto& c : after) EXPECT_TRUE(c->isActive());
    // Constraints between labels are replaced too, not stacked.
    EXPECT_EQ(widget->exerciseValueLabel()->constraints().size(), heldByLabel);
}

// Units as translations give them: accents, CJK, a combining mark, a two-unit
// emoji. Only the unit takes small capitals, however its bytes count.
TEST_F(TodayWidgetTest, TranslatedUnitsTakeSmallCapitalsOverExactlyTheirOwnCharacters) {
    struct Case {
        std::string exercise, stand;
    };
    // Byte and character counts differ here: the first exercise unit has three characters in six
    // bytes, the second two in six, and the emoji takes four bytes but two UTF-16 units. A range
    // counted in bytes would run past the unit.
    const Case cases[] = {
        {"\u043C\u0438\u043D", "\u0447"},
        {"\u5206\u949F", "\u5C0F\u65F6"},
        {"mi\u0301n", "\U0001F600"},
    };
    saveToday(150, 22, 7);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case gets a directory of its own, so one case's strings don't overwrite another's.
        ASSERT_TRUE(installFitnessTestBundle(root() + "/" + std::to_string(i),
                                             {{"Localizable", {{"ACTIVITY_SUMMARY_VALUE_FORMAT_%@_%@_%@", "%@/%@ %@"},
                                                               {"ACTIVITY_SUMMARY_EXERCISE_UNIT", cases[i].exercise},
                                                               {"ACTIVITY_SUMMARY_STAND_UNIT", cases[i].stand}}}}));
        // The same widget is used throughout, so its lines must take the new strings even though
        // its query is already running.
        update();
        for (const auto& label : {widget->exerciseValueLabel(), widget->standValueLabel()}) {
            auto line = label->attributedText();
            ASSERT_TRUE(line);
            const std::string& shown = line->string();
            const auto runs = line->runs();
            // One run holds the value, goal and space, the other the unit; a third would mean the
            // small capitals began or ended inside a part.
            ASSERT_EQ(runs.size(), 2u) << shown;
            // The unit is whatever follows the last space, so the check needs no capitalised
            // spelling, but it relies on units without spaces.
            EXPECT_EQ(line->substringWithRange(runs[1].range), shown.substr(shown.rfind(' ') + 1)) << shown;
            EXPECT_EQ(runs[1].range.end(), line->length()) << shown;
            EXPECT_TRUE(runs[1].attributes.font->isEqual(*widget->smallCapsValueFont())) << shown;
        }
    }
}

}  // namespace
