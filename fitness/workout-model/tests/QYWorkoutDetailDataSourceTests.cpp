// The workout detail's data source on answers the tests give when they
// choose: sections per kind of workout, the metric columns, late values,
// the route and weather row, collapsing, and the swim split length.

#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"

#include <set>

#include "fitness/workout-model/QYWorkoutDetailDataSource.h"
#include "fitness/workouts/QYNoHeartRateDataViewController.h"
#include "fitness/workouts/QYWorkoutDetailExpandingHeaderView.h"
#include "fitness/workouts/QYWorkoutDetailHeartRateChartTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailMapAndWeatherTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailPaceTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailSplitTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailSummaryTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailTwoValueTableViewCell.h"
#include "fitness/workout-model/QYWorkoutSwimming.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/stores/health/XJSource.h"
#include "platform/stores/health/XJWorkoutMetadata.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Every request is kept until the test answers it; a cached answer comes at once.
class ScriptedCalculator : public QYWorkoutDataCalculator {
public:
    // Requests are logged by name in the order they arrive, cached ones included, so a test can
    // prove that something was not requested at all.
    std::vector<std::string> asked;
    // Each completion is empty until its request arrives, so testing it for truth shows the
    // request was made. Calling it delivers the answer at the moment the test picks. A second
    // request of the same kind replaces the completion held here.
    HeartRateCompletion heartRate;
    QuantityCompletion basal;
    SplitsCompletion splits;
    SegmentsCompletion segments;
    DistanceByStyleCompletion distances;
    SwimmingSetsCompletion sets;
    SwimmingSplitsCompletion swimSplits;
    // A cached answer has to be set before the data source is made, because it is handed over
    // inside the request itself. While these are empty, the request waits in its completion above.
    std::optional<QYSwimmingSplitsByLength> cachedSwimSplits;
    std::optional<QYSplitList> cachedSplits;
    std::optional<QYSampleList> cachedHeartRate;

    void heartRateDataForWorkoutCompletion(const XJWorkoutRef&, HeartRateCompletion c) override {
        asked.push_back("heartRate");
        // The cached path returns before the completion is stored, so heartRate stays empty. It
        // answers with no recovery samples, 150 as the heart rate and no error.
        if (cachedHeartRate) return c(cachedHeartRate, QYSampleList{}, 150, nullptr);
        heartRate = std::move(c);
    }
    void basalEnergyBurnForWorkoutCompletion(const XJWorkoutRef&, QuantityCompletion c) override {
        asked.push_back("basal");
        basal = std::move(c);
    }
    void splitsForWorkoutCompletion(const XJWorkoutRef&, SplitsCompletion c) override {
        asked.push_back("splits");
        if (cachedSplits) return c(cachedSplits, nullptr);
        splits = std::move(c);
    }
    void segmentsForWorkoutCompletion(const XJWorkoutRef&, SegmentsCompletion c) override {
        asked.push_back("segments");
        segments = std::move(c);
    }
    void swimDistanceByStrokeStyleForWorkoutCompletion(const XJWorkoutRef&, DistanceByStyleCompletion c) override {
        asked.push_back("poolDistances");
        distances = std::move(c);
    }
    // Pool and open water requests share the one distances completion. Which of the two was made
    // shows only in the logged name.
    void openWaterSwimDistanceByStrokeStyleForWorkoutCompletion(const XJWorkoutRef&, DistanceByStyleCompletion c) override {
        asked.push_back("openWaterDistances");
        distances = std::move(c);
    }
    void swimmingSetsForWorkoutCompletion(const XJWorkoutRef&, SwimmingSetsCompletion c) override {
        asked.push_back("sets");
        sets = std::move(c);
    }
    void swimmingSplitsForWorkoutCompletion(const XJWorkoutRef&, SwimmingSplitsCompletion c) override {
        asked.push_back("swimSplits");
        if (cachedSwimSplits) return c(cachedSwimSplits, nullptr);
        swimSplits = std::move(c);
    }
    bool wasAsked(const std::string& what) const { return std::find(asked.begin(), asked.end(), what) != asked.end(); }
};

// Gives each test a table, a formatting manager wired to the scripted calculator, and builders for
// workouts. A usual test makes a workout, calls make, then fires the calculator's completions and
// checks both the items and the table.
class DataSourceTest : public WorkoutDetailFixture {
protected:
    using DS = QYWorkoutDetailDataSource;
    // The base set-up has to run first, since manager, store and root() used below come from it.
    void SetUp() override {
        WorkoutDetailFixture::SetUp();
        // The metric tests depend on how much text fits in a column, so the screen size is fixed.
        // Its width of 375 matches the table made below.
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        // The energy titles are stored under keys the manager works out, so the same lookup is
        // done here. With fixed keys the titles could miss the strings installed below.
        const std::string activeKey = manager->localizationKeyForEnergyBaseKey("WORKOUT_ACTIVE_ENERGY_TITLE").value_or("");
        const std::string totalKey = manager->localizationKeyForEnergyBaseKey("WORKOUT_TOTAL_ENERGY_TITLE").value_or("");
        strings = KQDictionary{{activeKey, "Active"},
                               {totalKey, "Total"},
                               {"WORKOUT_TIME_TITLE", "Time"},
                               {"FITNESS_UNIT_FORMAT_NO_SPACE", "%@%@"},
                               {"BPM", "BPM"},
                               {"WORKOUT_DISTANCE_TITLE", "Distance"},
                               {"WORKOUT_STEP_COUNT_TITLE", "Steps"},
                               {"WORKOUT_FLIGHTS_CLIMBED_TITLE", "Flights"},
                               {"WORKOUT_HEART_RATE_TITLE", "Heart"},
                               {"WORKOUT_LAPS_TITLE", "Laps"},
                               {"WORKOUT_SPLITS_HEADER_TITLE", "Splits"},
                               {"WORKOUT_AUTO_SETS_TITLE", "Sets"}};
        // installStrings copies the member strings, so they must be filled before this call. A
        // fatal failure here ends the set-up, and the test body is then not run.
        ASSERT_TRUE(installStrings({}));
        // The two swim titles live in a second table under the kit's bundle path. Their texts
        // differ from "Laps" above, so a test can tell which table a title was taken from.
        const std::string kit = root() + KVUIBundlePath;
        ASSERT_TRUE(KQFileManager::defaultManager()->createDirectoryAtPath(kit + "/en.lang", true, {}));
        ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"SWIMMING_LAPS_LONG_DESCRIPTION", "Lengths"}, {"SUMMARY_LAP_LENGTH", "Pool"}}),
                                   kit + "/en.lang/Localizable-Wispel.strings"));
        formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(manager, store);
        calculator = std::make_shared<ScriptedCalculator>();
        // The calculator is put in place before a data source exists, because the source sends its
        // requests while it is being created.
        formatting->setDataCalculator(calculator);
        model = KVUIModel::initWithHealthStore(store);
        table = UXTableView::initWithFrameStyle({0, 0, 375, 600}, UXTableViewStyle::Plain);
        // Not an application, but marked as a watch. Workouts from this source are the ones the
        // tests expect to count as first party.
        ownWatch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", "com.orvane.health.watch", false);
        ownWatch->_setOrvaneWatch(true);
        // The retry counter is static and shared by all data sources in the process. Without the
        // reset, a count left by one test would shift the numbers the retry test checks.
        DS::_resetPaceFormatRetryCount();
    }
    // Workouts all last 1800 seconds from kStart. The source may be null, which many tests use
    // when the origin doesn't matter to them.
    static XJWorkoutRef workout(int64_t type, KQDictionary metadata, XJSourceRef source, XJWorkout::Totals totals = {},
                                std::vector<XJWorkoutEventRef> events = {}) {
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(type, KQDate(kStart), KQDate(kStart + 1800), std::move(events), totals,
                                                                  {nullptr, std::move(metadata), std::move(source), std::nullopt});
    }
    static XJQuantityRef q(const XJUnitRef& unit, double value) { return XJQuantity::quantityWithUnitDoubleValue(unit, value); }
    static XJWorkout::Totals runTotals() {
        XJWorkout::Totals totals;
        totals.totalEnergyBurned = q(XJUnit::kilocalorieUnit(), 300);
        totals.totalDistance = q(XJUnit::meterUnitWithMetricPrefixKilo(), 5);
        totals.totalFlightsClimbed = q(XJUnit::countUnit(), 12);
        return totals;
    }
    // Each call makes a new data source on the same table, formatting manager and calculator.
    // Completions the calculator held for an earlier source are replaced when the new one makes
    // the same requests.
    std::shared_ptr<DS> make(const XJWorkoutRef& w) {
        return DS::initWithTableViewWorkoutHealthStoreModelFormattingManager(table, w, store, model, formatting);
    }
    // A swim of 1000 m in a 25 m pool from the own watch, with one lap event of zero length a
    // minute in. The location type and the lap length travel in the metadata, not in the totals.
    XJWorkoutRef poolSwim() const {
        return workout(46, {{XJMetadataKeySwimmingLocationType, 1}, {XJMetadataKeyLapLength, KQValue(q(XJUnit::meterUnit(), 25))}}, ownWatch,
                       {q(XJUnit::kilocalorieUnit(), 200), q(XJUnit::meterUnit(), 1000)},
                       {XJWorkoutEvent::workoutEventWithTypeStartEnd(XJWorkoutEventType::Lap, KQDate(kStart + 60), KQDate(kStart + 60))});
    }
    // Builds splits keyed by their length, both at the same pace: 120 s per 100 and 60 s per 50.
    // With (3, 6) both lists cover 300. A count of zero leaves its key out altogether, so (2, 0)
    // has no entry for 50 rather than an empty one.
    static QYSwimmingSplitsByLength swimSplitsOf(size_t hundreds, size_t fifties) {
        QYSwimmingSplitsByLength splits;
        for (size_t i = 0; i < hundreds; ++i)
            splits[100].push_back(QYWorkoutSwimmingSplit::initWithSplitDelimiterDistanceDistanceInUserUnitStrokeCountDuration(100, 100, 40, 120));
        for (size_t i = 0; i < fifties; ++i)
            splits[50].push_back(QYWorkoutSwimmingSplit::initWithSplitDelimiterDistanceDistanceInUserUnitStrokeCountDuration(50, 50, 20, 60));
        return splits;
    }
    // Counts the items the data source holds, not the rows on screen. A collapsed section keeps
    // its items while the table reports zero rows for it, so tests check the two separately.
    std::vector<size_t> itemCounts(const DS& source) const {
        std::vector<size_t> counts;
        for (const auto& section : source.tableItemsBySection()) counts.push_back(section.size());
        return counts;
    }
    // A label without attributed text reads as an empty string, so texts can be compared without a
    // null check.
    std::string valueText(const UXLabel& label) const { return label.attributedText() ? label.attributedText()->string() : ""; }

    // The app's strings, with some replaced.
    bool installStrings(const KQDictionary& replaced) {
        // This local copy hides the table view member of the same name. Replacements go into the
        // copy, so they last until the next install and leave strings unchanged.
        KQDictionary table = strings;
        for (const auto& [key, value] : replaced) table.set(key, value);
        return installFitnessTestBundle(root(), {{"Localizable", table}});
    }

    KQDictionary strings;
    std::shared_ptr<QYWorkoutFormattingManager> formatting;
    std::shared_ptr<ScriptedCalculator> calculator;
    std::shared_ptr<KVUIModel> model;
    std::shared_ptr<UXTableView> table;
    // The source for first-party workouts; poolSwim uses it.
    std::shared_ptr<XJSource> ownWatch;
};

TEST_F(DataSourceTest, AnotherAppsCyclingGetsPaceAndCollapsedCyclingSplitsButNoSegmentsOrSets) {
    auto other = XJSource::initWithNameBundleIdentifierIsApplication("Bike", "com.example.bike", true);
    auto ride = workout(13, {}, other, {q(XJUnit::kilocalorieUnit(), 400), q(XJUnit::meterUnitWithMetricPrefixKilo(), 20)});
    auto source = make(ride);
    EXPECT_FALSE(source->workoutIsFirstParty());
    EXPECT_FALSE(calculator->wasAsked("segments"));
    EXPECT_FALSE(calculator->wasAsked("sets"));
    EXPECT_FALSE(calculator->wasAsked("poolDistances") || calculator->wasAsked("openWaterDistances"));
    // Splits are requested for this ride although segments and sets are not. The assertion also
    // guards the call below, since calling an empty completion would throw.
    ASSERT_TRUE(calculator->splits);
    calculator->splits(QYSplitList{KVUIWorkoutSplit::splitWithDistanceDurationStartDate(1000, 150, KQDate(kStart)),
                                 KVUIWorkoutSplit::splitWithDistanceDurationStartDate(1000, 160, KQDate(kStart + 150))}, nullptr);
    EXPECT_EQ(source->_splitsCellType(), 1);
    // By section: one summary row, three rows of metrics, the pace row, and the two splits at
    // index 4. The item count includes the splits even though they are collapsed.
    EXPECT_EQ(itemCounts(*source), (std::vector<size_t>{1, 3, 1, 0, 2, 0, 0, 0}));
    EXPECT_EQ(table->numberOfSections(), 8);
    EXPECT_EQ(table->numberOfRowsInSection(DS::kSplitsSection), 0) << "collapsed";
    // The table gives the expanding header its room (and none to a section without rows to expand).
    EXPECT_EQ(table->rectForHeaderInSection(DS::kSplitsSection).height(), QYWorkoutDetailExpandingHeaderView::preferredHeight());
    EXPECT_EQ(table->rectForHeaderInSection(DS::kSegmentsSection).height(), 0);
    auto split = std::dynamic_pointer_cast<_QYWorkoutDetailSplitTableItem>(source->tableItemsBySection()[DS::kSplitsSection][1]);
    ASSERT_TRUE(split);
    // Split indexes start at zero, so the second item carries 1.
    EXPECT_EQ(split->splitIndex, 1);
    EXPECT_EQ(split->unit->unitString(), "km");
    // With the section collapsed, the new splits cause a reload of section 4 instead of row
    // inserts. The reload lets the header appear now that there is something to expand.
    EXPECT_EQ(table->updates().back(), (UXTableViewUpdate{UXTableViewUpdate::Kind::ReloadSections, {}, {4}, UXTableViewRowAnimation::Top}));

    // One ordinary sample is enough for the chart row. Its update uses the automatic animation,
    // unlike the splits above, which come in from the top.
    calculator->heartRate(QYSampleList{beat(120, 60)}, QYSampleList{}, 120, nullptr);
    EXPECT_EQ(source->tableItemsBySection()[DS::kHeartRateSection].size(), 1u);
    EXPECT_EQ(table->updates().back().animation, UXTableViewRowAnimation::Automatic);
}

TEST_F(DataSourceTest, FirstPartyPoolSwimGetsSetsHundredSplitsAndStrokeDistancesWithTheSwimKeys) {
    auto swim = poolSwim();
    auto source = make(swim);
    EXPECT_TRUE(source->workoutIsPoolSwim());
    EXPECT_TRUE(source->workoutIsFirstParty());
    EXPECT_TRUE(calculator->wasAsked("poolDistances"));
    EXPECT_FALSE(calculator->wasAsked("segments"));
    ASSERT_TRUE(calculator->sets && calculator->swimSplits && calculator->distances);

    // The three answers arrive after creation, so each must find its own section or item without
    // disturbing the others.
    calculator->sets(QYSwimmingSetList{QYWorkoutSwimmingSet::init(), QYWorkoutSwimmingSet::init()}, nullptr);
    // Three splits of 100 and six of 50 are on offer. With the starting pace format of 100, the
    // section takes the three.
    calculator->swimSplits(swimSplitsOf(3, 6), nullptr);
    calculator->distances(QYDistanceByStrokeStyle{{2, q(XJUnit::meterUnit(), 1000)}}, nullptr);
    EXPECT_EQ(itemCounts(*source)[DS::kSwimSetsSection], 2u);
    EXPECT_EQ(itemCounts(*source)[DS::kSplitsSection], 3u) << "the 100 splits";
    EXPECT_EQ(itemCounts(*source)[DS::kSegmentsSection], 0u);
    EXPECT_EQ(table->numberOfRowsInSection(DS::kSwimSetsSection), 0) << "collapsed";
    EXPECT_EQ(source->_splitsCellType(), 2);
    // The distances get no section of their own; they are stored in the summary item, which is the
    // first row of section 0.
    auto summary = std::static_pointer_cast<_QYWorkoutDetailSummaryLocationItem>(source->tableItemsBySection()[0][0]);
    ASSERT_TRUE(summary->swimDistanceByStrokeStyle);
    EXPECT_EQ(summary->swimDistanceByStrokeStyle->size(), 1u);

    std::vector<std::string> titles;
    // Titles are gathered row by row, left column before right, so the first one is the left
    // column of the top row.
    for (const auto& row : source->tableItemsBySection()[DS::kValuesSection])
        for (const auto& sub : row->subItems) titles.push_back(sub->titleString.value_or(""));
    // Both swim titles come from the kit's table, and the "Laps" title from the app's own table
    // must not show up next to them.
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Lengths"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Pool"), titles.end());
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "Laps"), titles.end());
    EXPECT_EQ(titles.front(), "Active") << "the energy title comes through the energy key";
}

TEST_F(DataSourceTest, ConnectedGymWorkoutShowsThePaceRowButNoSplitsOrSplitHeader) {
    auto gym = XJSource::initWithNameBundleIdentifierIsApplication("Gym", "com.example.gym", true);
    // This flag is the part that matters: the workout has a distance and so gets its pace row, yet
    // splits are not even requested. The header height of zero follows, as there is nothing to
    // expand.
    gym->_setConnectedGymSource(true);
    auto source = make(workout(37, {}, gym, {q(XJUnit::kilocalorieUnit(), 300), q(XJUnit::meterUnitWithMetricPrefixKilo(), 5)}));
    EXPECT_EQ(itemCounts(*source)[DS::kPaceSection], 1u);
    EXPECT_FALSE(calculator->wasAsked("splits"));
    EXPECT_EQ(table->rectForHeaderInSection(DS::kSplitsSection).height(), 0);
}

TEST_F(DataSourceTest, MetricColumnsFitOrTakeARowOfTheirOwn) {
    // Measures in the body font, so the limits below follow the font in use instead of fixed pixel
    // numbers.
    auto width = [](const std::string& text) { return UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->widthOfText(text); };
    auto value = UXAttributedString::initWithString("123");
    const double valueWidth = value->size().width;
    auto item = _QYWorkoutDetailTableSubItem::initWithTitleValue("Title", value);
    // Title and value must both be narrower than the column. One point more than the wider of the
    // two is enough; a column exactly as wide as the title is not.
    EXPECT_TRUE(item->_fitsWidth(std::max(width("Title"), valueWidth) + 1));
    EXPECT_FALSE(item->_fitsWidth(width("Title"))) << "strictly narrower";
    // The title alone would fit here with a point to spare, so it is the ten-digit value that
    // makes the item fail.
    EXPECT_FALSE(_QYWorkoutDetailTableSubItem::initWithTitleValue("T", UXAttributedString::initWithString("1234567890"))->_fitsWidth(width("T") + 1));

    // Active, total, distance, time, steps, flights and heart rate: four rows, the last with one.
    auto run = workout(37, {{_XJPrivateMetadataKeyWorkoutStepCount, KQValue(q(XJUnit::countUnit(), 6000))}}, nullptr,
                       runTotals());
    auto source = make(run);
    const auto& rows = source->tableItemsBySection()[DS::kValuesSection];
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3]->subItems.size(), 1u);

    // Forty wide letters are meant to overflow a half-width column, which forces the metric onto a
    // row of its own.
    const std::string tooWide(40, 'W');
    // Time fifth (left) too wide: it takes row 3 alone; a too-wide fourth (right) column moves down between empties.
    auto titlesFor = [&](const std::string& timeTitle, const XJWorkoutRef& w) {
        // The lambda returns a vector, and a fatal assertion can't be used in a function that
        // returns a value, so this is an EXPECT.
        EXPECT_TRUE(installStrings({{"WORKOUT_TIME_TITLE", timeTitle}}));
        auto s = make(w);
        std::vector<std::string> titles;
        // Looks at the flat list before it is paired into rows: even positions are left columns
        // and odd ones right. Empty titles are the fillers that keep the pairs aligned.
        for (const auto& sub : s->_createSubItemsForWorkoutMetrics()) titles.push_back(sub->titleString.value_or(""));
        return titles;
    };
    // Without a distance, time is third: a left column.
    auto left = titlesFor(tooWide, workout(20, {}, nullptr, {q(XJUnit::kilocalorieUnit(), 300)}));
    ASSERT_GE(left.size(), 4u);
    EXPECT_EQ(left[2], tooWide);
    EXPECT_EQ(left[3], "") << "an empty right column after a metric too wide for the left";
    // With one, time is fourth: a right column, moved to a row of its own between empty columns.
    auto right = titlesFor(tooWide, run);
    ASSERT_GE(right.size(), 6u);
    EXPECT_EQ(right[2], "Distance");
    EXPECT_EQ(right[3], "");
    EXPECT_EQ(right[4], tooWide);
    EXPECT_EQ(right[5], "");
}

TEST_F(DataSourceTest, LateBasalAndHeartRateReachTheVisibleRowsAndAChartNeedsSamples) {
    auto run = workout(37, {}, nullptr, {q(XJUnit::kilocalorieUnit(), 300)});
    auto source = make(run);
    // The cell is fetched before the answer arrives, so the checks below look at a cell already on
    // screen and not one configured afterwards.
    auto cell = std::dynamic_pointer_cast<QYWorkoutDetailTwoValueTableViewCell>(table->cellForRowAtIndexPath({DS::kValuesSection, 0}));
    ASSERT_TRUE(cell);
    const std::string before = valueText(*cell->valueLabel2());
    // Active and total share the first row, and the basal energy changes the total in its second
    // column. The expected text is taken from the formatter after the answer, so no wording is
    // fixed here.
    calculator->basal(q(XJUnit::kilocalorieUnit(), 100), nullptr);
    EXPECT_NE(valueText(*cell->valueLabel2()), before) << "the total on screen follows the basal energy";
    EXPECT_EQ(valueText(*cell->valueLabel2()), formatting->formattedTotalEnergyForWorkoutContext(*run, QYWorkoutDetailDisplayContext)->string());

    // Heart rate is the last metric: row 2's left column (active, total | distance, time | heart rate).
    auto heartCell = std::dynamic_pointer_cast<QYWorkoutDetailTwoValueTableViewCell>(table->cellForRowAtIndexPath({DS::kValuesSection, 2}));
    ASSERT_TRUE(heartCell);
    // The heart rate of 142 and the sample lists are handled separately: the metric is filled in
    // although the first list is empty, while the chart section looks at that first list and stays
    // empty.
    calculator->heartRate(QYSampleList{}, QYSampleList{beat(100, 10)}, 142, nullptr);
    EXPECT_EQ(valueText(*heartCell->valueLabel1()), formatting->formattedHeartRateContext(142, QYWorkoutDetailDisplayContext)->string());
    EXPECT_TRUE(source->tableItemsBySection()[DS::kHeartRateSection].empty()) << "recovery samples alone make no chart";
}

TEST_F(DataSourceTest, AReusedPairRowWithOneMetricClearsItsSecondColumn) {
    auto source = make(workout(37, {}, nullptr, {q(XJUnit::kilocalorieUnit(), 300)}));
    auto cell = QYWorkoutDetailTwoValueTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "pair");
    // The second column is filled beforehand to stand for a cell reused from a row with two
    // metrics.
    cell->configureWithTitle2Value2("Old", UXAttributedString::initWithString("9"));
    auto lone = _QYWorkoutDetailTableItem::initWithCellClass(QYWorkoutDetailTwoValueTableViewCell::kqClass());
    lone->subItems = {_QYWorkoutDetailTableSubItem::initWithTitleValue("One", UXAttributedString::initWithString("1"))};
    // The accessor returns a const reference to the source's own items, so the cast changes them
    // in place. That puts a row with a single metric where the test needs it.
    const_cast<std::vector<std::vector<QYWorkoutDetailItemRef>>&>(source->tableItemsBySection())[DS::kValuesSection] = {lone};
    // The factory hands back the prepared cell whenever one is requested. It is registered under
    // the class name, which is the identifier the data source dequeues with.
    table->registerCellFactoryForCellReuseIdentifier([cell](const std::string&) { return cell; },
                                                     QYWorkoutDetailTwoValueTableViewCell::kqClass()->name());
    source->tableViewCellForRowAtIndexPath(*table, {DS::kValuesSection, 0});
    EXPECT_EQ(cell->titleLabel1()->text(), "One");
    // The unused column must be cleared, not merely left alone, or "Old" and "9" would still show
    // beside the new metric.
    EXPECT_EQ(cell->titleLabel2()->text(), std::nullopt);
    EXPECT_EQ(cell->valueLabel2()->attributedText(), nullptr);
    EXPECT_TRUE(cell->hidesSeparator()) << "the last row of its section";
}

TEST_F(DataSourceTest, TheRouteComesFirstElseTheShiftedWeatherPlaceAndNoneWithOneCoordinate) {
    const KQDictionary place{{_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLatitude, 48.85},
                             {_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLongitude, 2.35}};
    // This walk is not saved to the store, so it has no route, and the place in its metadata is
    // what can fill the row.
    auto walk = workout(52, place, nullptr);
    auto source = make(walk);
    // The route request is answered later, so the queue must run dry before the items are checked.
    runUntilIdle();
    ASSERT_EQ(source->tableItemsBySection()[DS::kRouteAndWeatherSection].size(), 1u);
    auto route = std::static_pointer_cast<_QYWorkoutDetailRouteAndWeatherItem>(source->tableItemsBySection()[DS::kRouteAndWeatherSection][0]);
    ASSERT_TRUE(route->locationReadings);
    // The weather place is turned into readings with a single point, and the same point becomes
    // the summary's first coordinate.
    EXPECT_EQ(route->locationReadings->count(), 1u);
    EXPECT_DOUBLE_EQ(route->locationReadings->locations()[0].latitude, 48.85);
    auto summary = std::static_pointer_cast<_QYWorkoutDetailSummaryLocationItem>(source->tableItemsBySection()[0][0]);
    ASSERT_TRUE(summary->firstCoordinate);
    EXPECT_DOUBLE_EQ(summary->firstCoordinate->coordinate().longitude, 2.35);
    EXPECT_TRUE(log().containsLine("[routes] Finished fetching data for workout " + walk->UUID().UUIDString()));

    // A later route replaces the readings in the same row, through the row's block.
    XJLocationReadingsRef seen;
    // The block stands in for a visible map cell: it shows that new readings are pushed to the
    // existing row, whose section still holds one item afterwards.
    route->routeUpdatedBlock = [&](const XJLocationReadingsRef& readings) { seen = readings; };
    source->_handleLocations(XJLocationReadings::initWithLocationsWorkout({{1, 2, 0, KQDate(kStart)}, {1.1, 2.1, 0, KQDate(kStart + 5)}}, walk));
    EXPECT_EQ(source->tableItemsBySection()[DS::kRouteAndWeatherSection].size(), 1u);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->count(), 2u);

    // A latitude without a longitude gives no place at all, so no row appears.
    auto onlyLatitude = make(workout(52, {{_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLatitude, 48.85}}, nullptr));
    runUntilIdle();
    EXPECT_TRUE(onlyLatitude->tableItemsBySection()[DS::kRouteAndWeatherSection].empty());
}

TEST_F(DataSourceTest, RouteLocationsOfTheStoreFillTheRowBeforeTheWeatherPlace) {
    const KQDictionary place{{_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLatitude, 48.85},
                             {_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLongitude, 2.35}};
    auto walk = workout(52, place, nullptr);
    bool saved = false;
    // The workout has to be in the store before route samples can be added to it.
    store->saveObjectWithCompletion(walk, [&](bool ok, KQErrorRef) { saved = ok; });
    runUntilIdle();
    ASSERT_TRUE(saved);
    auto route = XJWorkoutRoute::workoutRouteWithLocations({{10, 20, 0, KQDate(kStart)}, {10.1, 20.1, 0, KQDate(kStart + 10)}, {10.2, 20.2, 0, KQDate(kStart + 20)}});
    store->addSamplesToWorkoutCompletion({route}, walk, [&](bool ok, KQErrorRef) { saved = ok; });
    runUntilIdle();
    ASSERT_TRUE(saved);
    // Made only after the route is stored, so the first fetch already finds it. Three readings
    // starting at latitude 10 prove that the route won over the single weather point at 48.85.
    auto source = make(walk);
    runUntilIdle();
    ASSERT_EQ(source->tableItemsBySection()[DS::kRouteAndWeatherSection].size(), 1u);
    auto item = std::static_pointer_cast<_QYWorkoutDetailRouteAndWeatherItem>(source->tableItemsBySection()[DS::kRouteAndWeatherSection][0]);
    EXPECT_EQ(item->locationReadings->count(), 3u);
    EXPECT_DOUBLE_EQ(item->locationReadings->locations()[0].latitude, 10);
}

// A route-only walk: the summary row keeps the route's first coordinate as its location and shows its place.
TEST_F(DataSourceTest, TheSummaryRowKeepsTheRoutesFirstCoordinateAndLooksUpItsPlace) {
    auto walk = workout(52, {}, nullptr);
    bool saved = false;
    store->saveObjectWithCompletion(walk, [&](bool ok, KQErrorRef) { saved = ok; });
    runUntilIdle();
    ASSERT_TRUE(saved);
    auto route = XJWorkoutRoute::workoutRouteWithLocations({{10, 20, 0, KQDate(kStart)}, {10.1, 20.1, 0, KQDate(kStart + 10)}});
    store->addSamplesToWorkoutCompletion({route}, walk, [&](bool ok, KQErrorRef) { saved = ok; });
    runUntilIdle();
    ASSERT_TRUE(saved);
    auto source = make(walk);
    runUntilIdle();
    // Each cell the row is configured in asks the geocoder about that start once.
    std::set<std::shared_ptr<QYWorkoutDetailSummaryTableViewCell>> cells;
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        table->reloadData();
        runUntilIdle();
        auto summary = std::dynamic_pointer_cast<QYWorkoutDetailSummaryTableViewCell>(table->cellForRowAtIndexPath({DS::kSummarySection, 0}));
        ASSERT_TRUE(summary);
        cells.insert(summary);
        ASSERT_TRUE(summary->location());
        EXPECT_EQ(summary->location()->coordinate(), (KQLocationCoordinate2D{10, 20}));
        const auto asked = KQLocationTesting::geocodeRequests();
        // If two cells took turns over the four passes, two requests would be expected, not four.
        // Configuring a cell again with the same start must not look the place up again.
        EXPECT_EQ(asked.size(), cells.size());
        for (const auto& location : asked) EXPECT_EQ(location->coordinate(), (KQLocationCoordinate2D{10, 20}));
    }
}

TEST_F(DataSourceTest, ExpandingAndCollapsingInsertAndDeleteEveryRowAndEchoesChangeNothing) {
    auto source = make(poolSwim());
    calculator->sets(QYSwimmingSetList{QYWorkoutSwimmingSet::init(), QYWorkoutSwimmingSet::init()}, nullptr);
    calculator->swimSplits(swimSplitsOf(3, 6), nullptr);
    // The reload brings the table in line with the items, and clearing the record leaves only the
    // updates caused by the steps below.
    table->reloadData();
    table->clearUpdates();
    const std::vector<UXIndexPath> setRows{{3, 0}, {3, 1}};

    // Sets have no flag of their own: opening them sets segmentsExpanded, the one they share with
    // segments.
    source->_section_setExpanded(DS::kSwimSetsSection, true);
    EXPECT_TRUE(source->segmentsExpanded());
    EXPECT_EQ(table->updates(), (std::vector<UXTableViewUpdate>{{UXTableViewUpdate::Kind::InsertRows, setRows, {}, UXTableViewRowAnimation::Top}}));
    table->clearUpdates();
    // A header may report a state the section already has. Inserting the rows a second time would
    // make the table's count disagree with the data source, so a repeat has to be ignored.
    source->_section_setExpanded(DS::kSwimSetsSection, true);
    source->_section_setExpanded(DS::kPaceSection, true);
    source->_section_setExpanded(QYWorkoutDetailExpandingHeaderView::kNoSection, false);
    EXPECT_TRUE(table->updates().empty()) << "equal states and other sections change nothing";
    EXPECT_FALSE(source->splitsExpanded());

    // A header configured while reused reports before its section is set: no flag moves.
    auto header = std::dynamic_pointer_cast<QYWorkoutDetailExpandingHeaderView>(source->tableViewViewForHeaderInSection(*table, DS::kSplitsSection));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->section(), DS::kSplitsSection);
    EXPECT_EQ(header->title(), "Splits");
    EXPECT_FALSE(source->splitsExpanded());
    EXPECT_TRUE(table->updates().empty());

    // Collapsing deletes the same two rows that were inserted. The items themselves stay in the
    // data source, ready for the next time the section opens.
    source->_section_setExpanded(DS::kSwimSetsSection, false);
    EXPECT_EQ(table->updates(), (std::vector<UXTableViewUpdate>{{UXTableViewUpdate::Kind::DeleteRows, setRows, {}, UXTableViewRowAnimation::Top}}));
    EXPECT_EQ(table->numberOfRowsInSection(DS::kSwimSetsSection), 0);
}

TEST_F(DataSourceTest, SplitRowsAreSwappedWhileCollapsedAndDeletedThenInsertedWhileExpanded) {
    auto source = make(poolSwim());
    calculator->swimSplits(swimSplitsOf(3, 6), nullptr);
    // The splits are already there, so the format is applied at once and the section changes from
    // three items of 100 to six of 50.
    source->setCurrentlySelectedSwimmingPaceFormat(50);
    EXPECT_EQ(source->currentlySelectedSwimmingPaceFormat(), 50);
    EXPECT_EQ(source->tableItemsBySection()[DS::kSplitsSection].size(), 6u);
    table->reloadData();
    table->clearUpdates();
    EXPECT_TRUE(table->updates().empty());

    source->_section_setExpanded(DS::kSplitsSection, true);
    // Drops the inserts made by opening the section, so the next two updates come from the format
    // change alone.
    table->clearUpdates();
    // Changing from 50 to 100 deletes the six old rows and then inserts three. The delete must be
    // recorded first, with the old count, as its index paths refer to the rows still shown.
    source->setCurrentlySelectedSwimmingPaceFormat(100);
    ASSERT_EQ(table->updates().size(), 2u);
    EXPECT_EQ(table->updates()[0].kind, UXTableViewUpdate::Kind::DeleteRows);
    EXPECT_EQ(table->updates()[0].indexPaths.size(), 6u);
    EXPECT_EQ(table->updates()[1].kind, UXTableViewUpdate::Kind::InsertRows);
    EXPECT_EQ(table->updates()[1].indexPaths.size(), 3u);
    EXPECT_EQ(table->numberOfRowsInSection(DS::kSplitsSection), 3);

    // 25 has no key in the splits, so the open section goes from three rows to none.
    source->setCurrentlySelectedSwimmingPaceFormat(25);
    EXPECT_EQ(table->numberOfRowsInSection(DS::kSplitsSection), 0) << "no splits of that length";
}

TEST_F(DataSourceTest, AFormatChosenBeforeTheSwimSplitsRetriesTenTimesThenAppliesAndTheSplitsFollowIt) {
    auto source = make(poolSwim());
    // Without swim splits the choice is put off: the counter goes to 1 at once and a retry is
    // scheduled, while the format still reads 100.
    source->setCurrentlySelectedSwimmingPaceFormat(50);
    EXPECT_EQ(DS::_paceFormatRetryCount(), 1);
    EXPECT_EQ(source->currentlySelectedSwimmingPaceFormat(), 100) << "not applied yet";
    // Five retries, about a tenth of a second apart, take the counter from 1 to 6. Stopping at
    // 0.55 keeps the check between two retries.
    advance(0.55);
    EXPECT_EQ(DS::_paceFormatRetryCount(), 6);
    // Four more retries bring the counter to 10, and the next one, at about one second, gives up
    // waiting for the splits. It applies 50 although no splits have arrived, so the section is
    // still empty.
    advance(0.5);
    EXPECT_EQ(DS::_paceFormatRetryCount(), 0) << "the tenth retry applies and resets the shared counter";
    EXPECT_EQ(source->currentlySelectedSwimmingPaceFormat(), 50);
    EXPECT_TRUE(source->tableItemsBySection()[DS::kSplitsSection].empty());
    // Another second shows that no leftover retry undoes the choice before the splits arrive.
    advance(1);
    calculator->swimSplits(swimSplitsOf(3, 6), nullptr);
    EXPECT_EQ(source->tableItemsBySection()[DS::kSplitsSection].size(), 6u) << "the chosen length";
}

TEST_F(DataSourceTest, CachedAnswersFillTheirSectionsDuringCreationAndEstimatesComeFromTheCellClasses) {
    // Both answers are ready before make, so their completions run while the data source is still
    // being created. The sections must be able to take them that early.
    calculator->cachedSwimSplits = swimSplitsOf(2, 0);
    calculator->cachedHeartRate = QYSampleList{beat(120, 60)};
    auto swim = poolSwim();
    auto source = make(swim);
    EXPECT_EQ(source->tableItemsBySection()[DS::kSplitsSection].size(), 2u);
    EXPECT_EQ(source->tableItemsBySection()[DS::kHeartRateSection].size(), 1u);
    EXPECT_EQ(table->metrics().estimatedRowHeight, 44);
    EXPECT_TRUE(table->metrics().automaticRowHeight);
    ASSERT_TRUE(table->tableFooterView());
    EXPECT_EQ(table->tableFooterView()->frame().height(), 0);

    // The estimate comes from the cell class that belongs to the section: 74 for a metrics row and
    // 180 for the map. The map's is returned although this swim has no route row.
    EXPECT_EQ(*source->tableViewEstimatedHeightForRowAtIndexPath(*table, {DS::kValuesSection, 0}), 74);
    EXPECT_EQ(*source->tableViewEstimatedHeightForRowAtIndexPath(*table, {DS::kSummarySection, 0}),
              QYWorkoutDetailSummaryTableViewCell::preferredHeightForWorkout(*swim));
    EXPECT_EQ(*source->tableViewEstimatedHeightForRowAtIndexPath(*table, {DS::kRouteAndWeatherSection, 0}), 180);
    // A class without an estimate of its own falls back to 44, the same as the table's general
    // estimate.
    EXPECT_EQ(DS::_estimatedHeightForCellClass(UXTableViewCell::kqClass(), *swim, {0, 0}, 1), 44);

    // The pace row reports its format only once its delegate is set, last.
    auto pace = std::dynamic_pointer_cast<QYWorkoutDetailPaceTableViewCell>(table->cellForRowAtIndexPath({DS::kPaceSection, 0}));
    ASSERT_TRUE(pace);
    // Fetching the pace cell must not count as the user's first choice of format, so the flag is
    // still false afterwards.
    EXPECT_FALSE(source->didSetInitialSwimmingPaceFormat());
    // The cast turns the source into the delegate type first, so both sides of the comparison are
    // pointers to the same base.
    EXPECT_EQ(pace->paceSelectionDelegate().get(), static_cast<QYWorkoutDetailPaceSelectionDelegate*>(source.get()));
}

TEST_F(DataSourceTest, LateSwimDistancesReachTheSummaryRowAndTheInfoButtonPresentsTheHelpPage) {
    // Records what is presented and ignores pushes, so the test can look at the page without a
    // real screen.
    struct Navigator : QYWorkoutDetailNavigationDelegate {
        std::vector<std::shared_ptr<UXViewController>> presented;
        void pushViewController(std::shared_ptr<UXViewController>) override {}
        void presentViewController(std::shared_ptr<UXViewController> controller) override { presented.push_back(std::move(controller)); }
    };
    auto navigator = std::make_shared<Navigator>();
    auto source = make(poolSwim());
    source->setDelegate(navigator);
    // The summary cell is fetched while the distances are still missing, so the later answer has
    // to reach this same cell.
    auto summary = std::dynamic_pointer_cast<QYWorkoutDetailSummaryTableViewCell>(table->cellForRowAtIndexPath({DS::kSummarySection, 0}));
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->swimDistanceByStrokeStyle());
    // Earlier layout may already have measured rows, so the test compares with the count taken
    // here and expects exactly one more.
    const int64_t measured = table->_rowRemeasureCount();
    calculator->distances(QYDistanceByStrokeStyle{{2, q(XJUnit::meterUnit(), 800)}}, nullptr);
    ASSERT_TRUE(summary->swimDistanceByStrokeStyle());
    EXPECT_EQ(summary->swimDistanceByStrokeStyle()->size(), 1u);
    EXPECT_EQ(table->_rowRemeasureCount(), measured + 1) << "the row takes its new height without a reload";

    auto chart = QYWorkoutDetailHeartRateChartTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "chart");
    // The handler is called directly with a hand-made cell, since this swim has no chart row. The
    // help page arrives wrapped in a navigation controller, so the test looks at its top
    // controller.
    source->heartRateCellPressedNoDataInfoButton(*chart);
    ASSERT_EQ(navigator->presented.size(), 1u);
    auto navigation = kq::as<UXNavigationController>(navigator->presented[0]);
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(kq::as<QYNoHeartRateDataViewController>(navigation->topViewController()));
}

TEST_F(DataSourceTest, ANewFormatReachesTheSwimSetRowsOnlyWhileTheyAreShown) {
    auto source = make(poolSwim());
    calculator->sets(QYSwimmingSetList{QYWorkoutSwimmingSet::init()}, nullptr);
    calculator->swimSplits(swimSplitsOf(1, 2), nullptr);
    auto set = std::static_pointer_cast<_QYWorkoutDetailSwimSetTableItem>(source->tableItemsBySection()[DS::kSwimSetsSection][0]);
    std::vector<int64_t> told;
    // Stands in for a visible set cell: each format passed on to the row is noted in order.
    set->paceFormatUpdatedBlock = [&](int64_t format) { told.push_back(format); };
    // The format does change here, as the splits are present, but the collapsed set row isn't
    // told.
    source->setCurrentlySelectedSwimmingPaceFormat(50);
    EXPECT_TRUE(told.empty()) << "collapsed";
    // The sets' own header opens them, as a tap on it does; segments share its flag.
    source->_section_setExpanded(DS::kSwimSetsSection, true);
    EXPECT_EQ(table->numberOfRowsInSection(DS::kSwimSetsSection), 1);
    // No splits have length 25, yet the open set row still gets the new format. The list holds
    // just 25, so the earlier 50 was not sent later when the section opened.
    source->setCurrentlySelectedSwimmingPaceFormat(25);
    EXPECT_EQ(told, (std::vector<int64_t>{25}));
}

}  // namespace
