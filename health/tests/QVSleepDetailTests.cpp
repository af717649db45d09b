// The sleep detail view and the data sources that fill it; the sleep model
// the platform derives from stored samples.

#include <gtest/gtest.h>

#include "health/Models/Data/QVSleepDetailDataSources.h"
#include "health/tests/QVSleepTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJTimePeriodStrings.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"

namespace {

// Seconds, held as a double so that fractions of an hour can be written directly: 7.5 * kHour is
// 27000.
constexpr double kHour = 3600;

// Shared helpers for the tests below. They turn a missing section or a view of the wrong kind into
// a value that an expectation can compare, so a failure reads as a mismatch and not as a crash.
class QVSleepDetailTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        // gtest calls only the most derived SetUp, so the environment's own has to be called here
        // by hand.
        KQTestEnvironment::SetUp();
        installLibraryBundles();
    }
    // A missing section gives "<nil>", which keeps it apart from a section that exists with an
    // empty detail, which gives "". Several tests below depend on that difference.
    static std::string detail(const QVSleepDetailSectionRef& section) { return section ? section->attributedDetailText()->string() : "<nil>"; }
    static std::string header(const QVSleepDetailSectionRef& section) { return section ? section->headerText() : "<nil>"; }
    static XJSleepAnalysisRef analysisOf(std::vector<XJSleepDayRef> days) { return XJSleepAnalysisUtilities::sleepAnalysisForSleepDays(days); }
    // A view that is not a stack gives an empty list, so the size checks in the tests fail first
    // and nothing is read through a null pointer.
    static std::vector<std::shared_ptr<UXView>> arranged(const std::shared_ptr<UXView>& view) {
        auto stack = kq::as<UXStackView>(view);
        return stack ? stack->arrangedSubviews() : std::vector<std::shared_ptr<UXView>>{};
    }
};

TEST_F(QVSleepDetailTest, ASectionNeedsItsTextsAndAPlainDetailHasNoAttributes) {
    // A section cannot be made without its texts: the bare initialiser raises, and the factory
    // used below is the way in.
    EXPECT_THROW(QVSleepDetailSection::init(), KQException);
    // An empty detail is still a valid text. It comes back as an empty string and does not raise.
    auto empty = QVSleepDetailSection::sectionWithHeaderTextDetailText("H", "");
    EXPECT_EQ(empty->attributedDetailText()->string(), "");
    auto plain = QVSleepDetailSection::sectionWithHeaderTextDetailText("H", "7 hr");
    // The assertion ends the test before runs()[0] could be read from an empty list. A single run
    // without a font means the section leaves the look of a plain text to whoever shows it.
    ASSERT_EQ(plain->attributedDetailText()->runs().size(), 1u);
    EXPECT_FALSE(plain->attributedDetailText()->runs()[0].attributes.font);
}

TEST_F(QVSleepDetailTest, TheViewStacksTheMainSectionTheSpacerAndOneRowPerListWithHuggingFromTheLeft) {
    auto main = QVSleepDetailSection::sectionWithHeaderTextDetailText("A header long enough for two lines", "8 hr");
    auto cell = QVSleepDetailSection::sectionWithHeaderTextDetailText("x", "y");
    auto bare = QVSleepDetailView::initWithMainSectionDetailSections(main, {});
    // The view has one direct child, the outer stack. Its arranged views are the main stack, the
    // spacer, then one row stack for each list of sections.
    ASSERT_EQ(bare->subviews().size(), 1u);
    ASSERT_EQ(arranged(bare->subviews()[0]).size(), 2u) << "the main stack and the spacer only";

    // Two lists, one of them empty, give 2 + 2 = 4 arranged views: the empty list keeps its place
    // as a row and is not dropped.
    auto view = QVSleepDetailView::initWithMainSectionDetailSections(main, {{cell, cell, cell}, {}});
    const auto outer = arranged(view->subviews()[0]);
    ASSERT_EQ(outer.size(), 4u);
    const auto mainStack = arranged(outer[0]);
    auto mainHeader = kq::as<UXLabel>(mainStack.at(0));
    auto mainDetail = kq::as<UXLabel>(mainStack.at(1));
    // The header may wrap onto a second line, while the value below it stays on one line and gives
    // way in size.
    EXPECT_EQ(mainHeader->numberOfLines(), 2);
    EXPECT_TRUE(mainDetail->adjustsFontSizeToFitWidth()) << "a long value shrinks, it does not wrap";
    EXPECT_EQ(outer[1]->contentHuggingPriorityForAxis(1), 749);
    const auto columns = arranged(outer[2]);
    // The loop below indexes the columns directly, so their number has to be settled first.
    ASSERT_EQ(columns.size(), 3u);
    // The priorities fall by one per column: 253, 252, 251. A higher hugging priority resists
    // stretching more, so the left columns stay close to their text and the last one takes up the
    // spare width. Equal priorities would leave that choice ambiguous.
    for (size_t i = 0; i < 3; ++i)
        for (const auto& label : arranged(columns[i])) EXPECT_EQ(label->contentHuggingPriorityForAxis(0), float(253 - i)) << i;
    EXPECT_TRUE(arranged(outer[3]).empty()) << "a row without sections is an empty stack";
}

// The view's spacings, alignments and fonts, as designed; its content a system spacing inside each edge.
TEST_F(QVSleepDetailTest, TheViewsSpacingsAlignmentsAndFontsAndItsSystemSpacingInset) {
    auto main = QVSleepDetailSection::sectionWithHeaderTextDetailText("Time Asleep", "7 hr 30 min");
    auto cell = QVSleepDetailSection::sectionWithHeaderTextDetailText("From", "11:00 PM");
    auto view = QVSleepDetailView::initWithMainSectionDetailSections(main, {{cell, cell}});
    auto outer = kq::as<UXStackView>(view->subviews().at(0));
    ASSERT_TRUE(outer);
    const auto mainStack = kq::as<UXStackView>(outer->arrangedSubviews().at(0));
    // Index 1 is the spacer, so the first row of details sits at index 2.
    const auto row = kq::as<UXStackView>(outer->arrangedSubviews().at(2));
    ASSERT_TRUE(mainStack && row);
    const auto column = kq::as<UXStackView>(row->arrangedSubviews().at(0));
    ASSERT_TRUE(column);
    const auto V = UXLayoutConstraintAxis::Vertical, H = UXLayoutConstraintAxis::Horizontal;
    // One line per kind of stack, so that a changed spacing or alignment is reported under the
    // name of the stack it belongs to. The row is the only horizontal stack, and the only one
    // whose spacing is not measured from text baselines.
    const struct {
        const char* what;
        std::shared_ptr<UXStackView> stack;
        UXLayoutConstraintAxis axis;
        double spacing;
        bool baselineRelative;
        int64_t alignment;
    } stacks[] = {
        {"outer", outer, V, 26, true, 0},
        {"main", mainStack, V, 45, true, 0},
        {"row", row, H, 9, false, 4},
        {"column", column, V, 19, true, 0},
    };
    for (const auto& s : stacks) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.stack->axis(), s.axis);
        EXPECT_EQ(s.stack->spacing(), s.spacing);
        EXPECT_EQ(s.stack->isBaselineRelativeArrangement(), s.baselineRelative);
        // Compared as a plain number, since the table stores the alignment as one: 4 for the row
        // and 0 for the vertical stacks.
        EXPECT_EQ(int64_t(s.stack->alignment()), s.alignment) << "the row's columns sit on its bottom";
    }
    // Fetches the label at a place in a stack. It dereferences the cast without a check, so it may
    // be given only views already known to be stacks; mainStack and column were asserted above. An
    // index past the end throws from at().
    const auto label = [](const std::shared_ptr<UXView>& stack, size_t i) { return kq::as<UXLabel>(kq::as<UXStackView>(stack)->arrangedSubviews().at(i)); };
    const struct {
        const char* what;
        std::shared_ptr<UXLabel> label;
        double size;
        UXFontWeight weight;
    } fonts[] = {
        {"main header", label(mainStack, 0), 13, UXFontWeight::Medium},
        {"column header", label(column, 0), 13, UXFontWeight::Medium},
        {"column detail", label(column, 1), 15, UXFontWeight::Medium},
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.what);
        // A missing label or font ends the whole test here, before the size and weight are read
        // through it.
        ASSERT_TRUE(f.label && f.label->font());
        EXPECT_EQ(f.label->font()->pointSize(), f.size);
        EXPECT_EQ(f.label->font()->weight(), f.weight);
    }
    // The main value uses two fonts, a large light one and a smaller medium one for its units, so
    // both are read from the appearance and not from a single label.
    EXPECT_EQ(QVSleepDetailViewAppearance::mainSectionDetailFont()->pointSize(), 45);
    EXPECT_EQ(QVSleepDetailViewAppearance::mainSectionDetailFont()->weight(), UXFontWeight::Light);
    EXPECT_EQ(QVSleepDetailViewAppearance::mainSectionUnitDetailFont()->pointSize(), 22);
    EXPECT_EQ(QVSleepDetailViewAppearance::mainSectionUnitDetailFont()->weight(), UXFontWeight::Medium);

    EXPECT_EQ(view->constraints().size(), 4u);
    // Frames are worked out by a layout pass, so the size is set and the layout forced before the
    // outer stack's frame is read. With a width of 375 the content has to end at 375 less the same
    // spacing it starts with.
    view->setFrame({0, 0, 375, 300});
    view->layoutIfNeeded();
    const GRRect content = outer->frame();
    const double spacing = UXLayoutAnchor::kSystemSpacing;
    EXPECT_EQ(content.x(), spacing);
    EXPECT_EQ(content.maxX(), 375 - spacing);
    EXPECT_EQ(content.y(), spacing);
    EXPECT_EQ(content.maxY(), 300 - spacing);
}

TEST_F(QVSleepDetailTest, TheBlankSummaryHasAnEmptyTimeInBedAndNoDataRows) {
    auto summary = QVSleepDetailViewSummaryDataSource::initWithSleepAnalysis(XJSleepAnalysis::emptyAnalysis());
    EXPECT_TRUE(summary->isBlank());
    // The source was given an analysis, yet it hands back none: an empty analysis counts as no
    // analysis at all.
    EXPECT_FALSE(summary->sleepAnalysis());
    EXPECT_EQ(header(summary->mainSection()), "Time in Bed");
    // The two levels show missing data differently. The main section leaves its value empty, while
    // the rows below it say "No Data".
    EXPECT_EQ(detail(summary->mainSection()), "");
    EXPECT_EQ(summary->numberOfRows(), 2);
    // Row 2 is the first index past the two rows. It answers with no columns here and with a null
    // section below, and does not raise.
    EXPECT_EQ(summary->numberOfColumnsForRow(2), 0);
    EXPECT_EQ(header(summary->detailSectionForRowColumn(0, 0)), "From");
    EXPECT_EQ(header(summary->detailSectionForRowColumn(1, 5)), "To") << "the column is ignored";
    EXPECT_EQ(detail(summary->detailSectionForRowColumn(1, 0)), "No Data");
    EXPECT_EQ(summary->detailSectionForRowColumn(2, 0), nullptr);
}

TEST_F(QVSleepDetailTest, ANightIsSummedUpAsAsleepOnlyAboveTheMachineEpsilon) {
    // The first case has a time asleep of exactly the epsilon and still reads as time in bed, so
    // the comparison is a strict "greater than". All three nights have 8 hours in bed, so a wrong
    // choice shows in the value as well as in the header.
    struct Case {
        double asleep;
        const char* header;
        const char* value;
    } cases[] = {{QVSleepDurationEpsilon, "Time in Bed", "8 hr"}, {0, "Time in Bed", "8 hr"},
                 {7.5 * kHour, "Time Asleep", "7 hr 30 min"}};
    for (const auto& c : cases) {
        // The analysis is handed over when the source is made, so each case builds a source of its
        // own.
        auto summary = QVSleepDetailViewSummaryDataSource::initWithSleepAnalysis(analysisOf({QVTestNight(c.asleep, 8 * kHour)}));
        EXPECT_EQ(header(summary->mainSection()), c.header) << c.asleep;
        EXPECT_EQ(detail(summary->mainSection()), c.value) << c.asleep;
    }
}

TEST_F(QVSleepDetailTest, APeriodInAnotherZoneShowsItsHoursThereAndALocalOneUsesTheDateTemplate) {
    XJSleepPeriod::Fields f;
    f.startDate = KQDate(788911200);  // 2025-12-31 22:00 UTC, 07:00 in Tokyo
    // 28800 seconds after the start, so 8 hours: 06:00 UTC, which is 15:00 in Tokyo.
    f.endDate = KQDate(788940000);
    f.inBedDuration = 8 * kHour;
    // A period with no zone and one that names the system's own zone must read the same. Naming a
    // zone is not enough to make a period count as being elsewhere.
    for (std::optional<std::string> zone : {std::optional<std::string>(), std::optional<std::string>(KQTimeZone::systemTimeZone()->name())}) {
        f.timeZoneName = zone;
        auto summary = QVSleepDetailViewSummaryDataSource::initWithSleepAnalysis(analysisOf({QVTestNight(f)}));
        // The expected text comes from the same formatter and template number as the local case,
        // so the check does not depend on how the locale writes a time.
        EXPECT_EQ(detail(summary->detailSectionForRowColumn(0, 0)), XJLocalizedStringForDateAndTemplate(f.startDate, 19));
    }
    f.timeZoneName = "Asia/Tokyo";
    auto away = QVSleepDetailViewSummaryDataSource::initWithSleepAnalysis(analysisOf({QVTestNight(f)}));
    const std::string from = detail(away->detailSectionForRowColumn(0, 0));
    // This difference holds only while the system zone of the test environment is not Tokyo.
    EXPECT_NE(from, XJLocalizedStringForDateAndTemplate(f.startDate, 19));
    // Only the clock time is searched for, because the text around it depends on the format. The
    // end is looked up as "3:00", the twelve-hour form of 15:00.
    EXPECT_NE(from.find("7:00"), std::string::npos) << from;
    EXPECT_NE(detail(away->detailSectionForRowColumn(1, 0)).find("3:00"), std::string::npos);
}

TEST_F(QVSleepDetailTest, ConsistencyWithoutAnIntendedBedtimeRepeatsTheBedtimeAndALateBedtimeShowsNoNegativeValue) {
    XJSleepPeriod::Fields f;
    // No intended bedtime is set in this first period, so there is nothing to compare the night
    // with.
    f.startDate = KQDate(788911200);
    f.endDate = KQDate(788940000);
    auto none = QVSleepDetailViewConsistencyDataSource::initWithSleepAnalysis(analysisOf({QVTestNight(f)}));
    EXPECT_EQ(detail(none->mainSection()), "Not Enough Data");
    // Both rows carry the bedtime as their header here. The second does not turn into a wake time
    // until an intended bedtime exists, as the later case shows.
    EXPECT_EQ(header(none->detailSectionForRowColumn(0, 0)), header(none->detailSectionForRowColumn(1, 0)));
    EXPECT_EQ(header(none->detailSectionForRowColumn(0, 0)), "Bedtime " + XJLocalizedStringForDateAndTemplate(f.startDate, 19));
    EXPECT_EQ(detail(none->detailSectionForRowColumn(1, 0)), "");

    // With this type the main header gains "(Estimated)".
    f.intendedBedtimeType = 2;
    f.isConsistent = false;
    // The intended start is 900 seconds before the actual one: 21:45 against 22:00.
    f.intendedBedtime = XJSleepDateInterval{KQDate(788910300), KQDate(788940000)};
    // The offset is the intended bedtime minus the actual one, so a late night is negative. The
    // sign picks the word "Late" and is then dropped from the duration: -900 reads "Late by 15
    // min".
    f.startDateOffsetFromIntendedBedtime = -900;
    f.endDateConformsToIntendedBedtime = true;
    auto late = QVSleepDetailViewConsistencyDataSource::initWithSleepAnalysis(analysisOf({QVTestNight(f)}));
    EXPECT_EQ(header(late->mainSection()), "Bedtime Consistency (Estimated)");
    EXPECT_EQ(detail(late->mainSection()), "Irregular");
    EXPECT_EQ(detail(late->detailSectionForRowColumn(0, 0)), "Late by 15 min");
    EXPECT_EQ(header(late->detailSectionForRowColumn(1, 0)), "Wake Time " + XJLocalizedStringForDateAndTemplate(f.endDate, 19));
    EXPECT_EQ(detail(late->detailSectionForRowColumn(1, 0)), "On Time");
    // Only the offset changes, while the dates still describe a night that began 15 minutes late.
    // The text "Early by 10 min" therefore comes from the stored offset and is not worked out
    // again from the dates.
    f.startDateOffsetFromIntendedBedtime = 600;
    auto early = QVSleepDetailViewConsistencyDataSource::initWithSleepAnalysis(analysisOf({QVTestNight(f)}));
    EXPECT_EQ(detail(early->detailSectionForRowColumn(0, 0)), "Early by 10 min");
}

TEST_F(QVSleepDetailTest, InterruptionsAndEfficiencyRows) {
    XJSleepPeriod::Fields f;
    f.endDate = KQDate(788940000);
    // Deliberately different from 7 / 8 = 0.875, the quotient of the durations below. The expected
    // "90%" shows that the source takes the stored efficiency and does not divide for itself.
    f.efficiency = 0.9;
    f.asleepDuration = 7 * kHour;
    f.inBedDuration = 8 * kHour;
    f.timeToFallAsleep = 20 * 60;
    // Zero and a negative count both read "None"; a positive count is written as a bare number.
    for (auto [count, shown] : {std::pair<int64_t, const char*>{0, "None"}, {-1, "None"}, {3, "3"}}) {
        f.numberOfInterruptions = count;
        auto interruptions = QVSleepDetailViewInterruptionsDataSource::initWithSleepAnalysis(analysisOf({QVTestNight(f)}));
        EXPECT_EQ(detail(interruptions->mainSection()), shown) << count;
        // The second row is the time taken to fall asleep, 1200 seconds, and it does not change
        // with the number of interruptions.
        EXPECT_EQ(detail(interruptions->detailSectionForRowColumn(1, 0)), "20 min");
    }
    auto efficiency = QVSleepDetailViewEfficiencyDataSource::initWithSleepAnalysis(analysisOf({QVTestNight(f)}));
    EXPECT_EQ(detail(efficiency->mainSection()), "90%");
    EXPECT_EQ(detail(efficiency->detailSectionForRowColumn(0, 0)), "7 hr");
    EXPECT_EQ(header(efficiency->detailSectionForRowColumn(1, 0)), "Time in Bed");
    EXPECT_EQ(efficiency->detailSectionForRowColumn(2, 0), nullptr);
}

// The layout depends on which of the two durations are present, so the row that holds "From" and
// "To" moves: it is row 2 when both are known and row 1 otherwise.
TEST_F(QVSleepDetailTest, TheDurationMemberLaysOutItsFourCases) {
    struct Case {
        double asleep, inBed;
        int64_t rows;
        // Expected number of columns in each row, one entry per row. In the third case the last
        // row is counted but has no columns, so a caller has to expect rows of zero width.
        std::vector<int64_t> columns;
        const char* row0;
        int64_t fromToRow;
    } cases[] = {
        {7 * kHour, 8 * kHour, 3, {1, 1, 2}, "Time in Bed", 2},
        {0, 8 * kHour, 2, {1, 2}, "Sleep Goal", 1},
        {7 * kHour, 0, 3, {1, 2, 0}, "Recommended Minimum", 1},
        {0, 0, 2, {1, 2}, "Recommended Minimum", 1},
    };
    for (const auto& c : cases) {
        auto source = QVSleepDetailViewDurationDataSource::initWithSleepAnalysis(analysisOf({QVTestNight(c.asleep, c.inBed)}));
        SCOPED_TRACE(testing::Message() << c.asleep << " " << c.inBed);
        // The loop below uses the row as an index into the expected columns, so a different number
        // of rows must stop the test first.
        ASSERT_EQ(source->numberOfRows(), c.rows);
        for (int64_t row = 0; row < c.rows; ++row) EXPECT_EQ(source->numberOfColumnsForRow(row), c.columns[size_t(row)]);
        // The first row past the end answers zero, like an empty row.
        EXPECT_EQ(source->numberOfColumnsForRow(c.rows), 0);
        EXPECT_EQ(header(source->detailSectionForRowColumn(0, 0)), c.row0);
        EXPECT_EQ(header(source->detailSectionForRowColumn(c.fromToRow, 0)), "From");
        EXPECT_EQ(header(source->detailSectionForRowColumn(c.fromToRow, 1)), "To");
        EXPECT_EQ(source->detailSectionForRowColumn(c.fromToRow, 2), nullptr);
        // The main header follows the time asleep alone. With neither duration it still reads
        // "Time in Bed".
        EXPECT_EQ(header(source->mainSection()), c.asleep > 0 ? "Time Asleep" : "Time in Bed");
    }
}

// ---- the model derived from stored samples

XJSampleRef sleepSample(XJCategoryValueSleepAnalysis value, double start, double end, KQDictionary metadata = {}) {
    // Metadata travels with the fields common to all objects. The parameter is taken by value, so
    // it can be moved in.
    XJObject::Common common;
    common.metadata = std::move(metadata);
    return XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
        XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis), int64_t(value), KQDate(start), KQDate(end), common);
}

TEST_F(QVSleepDetailTest, NightsFromSamplesSumTheirPartsAndJudgeBedtimesAgainstTheirMean) {
    const double night1 = 788896800;  // 2025-12-31 18:00 UTC
    using V = XJCategoryValueSleepAnalysis;
    // The samples describe three nights, and the middle one comes first in the list, so the order
    // of the resulting days comes from the dates and not from the input. Its night runs from 22:00
    // to 06:00, with two spans asleep of 3.5 hours each and a quarter of an hour awake between
    // them.
    const auto days = XJSleepAnalysisUtilities::sleepDaysFromSamples({
        sleepSample(V::InBed, night1 + 4 * kHour, night1 + 12 * kHour, {{XJMetadataKeyTimeZone, KQValue("Asia/Tokyo")}}),
        sleepSample(V::Asleep, night1 + 4.5 * kHour, night1 + 8 * kHour),
        sleepSample(V::Awake, night1 + 8 * kHour, night1 + 8.25 * kHour),
        sleepSample(V::Asleep, night1 + 8.25 * kHour, night1 + 11.75 * kHour),
        // Two more nights: one at the usual bedtime, one two hours late.
        sleepSample(V::InBed, night1 - 20 * kHour, night1 - 12 * kHour),
        sleepSample(V::InBed, night1 + 28 * kHour + 2 * kHour, night1 + 28 * kHour + 10 * kHour),
    });
    ASSERT_EQ(days.size(), 3u);
    // The middle night: 3.5 + 3.5 = 7 hours asleep, and 30 minutes from getting into bed at 22:00
    // to the first sample asleep at 22:30.
    const auto& period = *days[1]->primarySleepPeriod();
    EXPECT_EQ(period.inBedDuration(), 8 * kHour);
    EXPECT_EQ(period.asleepDuration(), 7 * kHour);
    EXPECT_EQ(period.numberOfInterruptions(), 1);
    EXPECT_EQ(period.timeAwakeDuringIntendedSleepPeriod(), 0.25 * kHour);
    EXPECT_EQ(period.timeToFallAsleep(), 0.5 * kHour);
    EXPECT_DOUBLE_EQ(period.efficiency(), 7.0 / 8.0);
    EXPECT_EQ(period.timeZoneName(), std::optional<std::string>("Asia/Tokyo"));
    EXPECT_EQ(days[1]->endDate(), KQDate(night1 + 12 * kHour));
    // The bedtimes are 22:00, 22:00 and 00:00, so their mean is 22:40. The first two nights lie 40
    // minutes from it and the last one 80, which puts the limit for a consistent night somewhere
    // between the two.
    EXPECT_TRUE(days[0]->primarySleepPeriod()->isConsistent());
    EXPECT_TRUE(days[1]->primarySleepPeriod()->isConsistent());
    EXPECT_FALSE(days[2]->primarySleepPeriod()->isConsistent());

    const auto analysis = XJSleepAnalysisUtilities::sleepAnalysisForSleepDays(days);
    EXPECT_EQ(analysis->consistencyCount(), 2);
    EXPECT_TRUE(analysis->containsAsleepSamples());
    // The two averages divide by different counts. Time asleep is spread over all three nights, 7
    // hours / 3 = 2 hours 20 minutes, although two of them have no sample asleep.
    EXPECT_DOUBLE_EQ(analysis->averageTimeAsleep(), 7 * kHour / 3);
    EXPECT_DOUBLE_EQ(analysis->averageEfficiency(), 7.0 / 8.0) << "only nights with time asleep count";
    EXPECT_FALSE(XJSleepAnalysis::emptyAnalysis()->containsAsleepSamples());
}

TEST_F(QVSleepDetailTest, TimePeriodTextsByStyle) {
    // The sign is dropped, so -900 reads "15 min" and the caller has to say whether that is early
    // or late. Minutes are left out when they are zero, except for a duration of zero, which reads
    // "0 min".
    struct Case {
        double seconds;
        int64_t style;
        const char* text;
    } cases[] = {{0, 0, "0 min"}, {45 * 60, 0, "45 min"}, {8 * kHour, 8, "8 hr"}, {-900, 0, "15 min"}, {7.5 * kHour, 2, "7h 30m"}};
    for (const auto& c : cases) EXPECT_EQ(XJTimePeriodString(c.seconds, c.style), c.text) << c.seconds;
    // The first font goes to the numbers and the second to the units. In "1 hr 30 min" index 0 is
    // the digit 1 and index 2 is the "h" of the first unit.
    auto fonts = XJTimePeriodStringWithFonts(UXFont::systemFontOfSize(20), UXFont::systemFontOfSize(10), 90 * 60, 0);
    EXPECT_EQ(fonts->string(), "1 hr 30 min");
    EXPECT_EQ(fonts->attributesAtIndex(0).font->pointSize(), 20);
    EXPECT_EQ(fonts->attributesAtIndex(2).font->pointSize(), 10);
}

}  // namespace

namespace {

// The day chart of the nights in view: each in bed across its hours, the spans asleep over it, the whole hours under.
TEST_F(QVSleepDetailTest, TheDayChartSpansTheNightsHoursWithTheSpansAsleepOverTheNightInBed) {
    const double evening = kStartWallTime - 6 * kHour;  // 2025-12-31 18:00 UTC
    XJSleepPeriod::Fields night;
    night.startDate = KQDate(evening + 4 * kHour);  // 22:00
    night.endDate = KQDate(evening + 12.5 * kHour);  // 06:30
    // Asleep from 22:30 to 02:00 and again from 02:15 to 06:00, both inside the time in bed.
    night.asleepIntervals = {{KQDate(evening + 4.5 * kHour), KQDate(evening + 8 * kHour)},
                             {KQDate(evening + 8.25 * kHour), KQDate(evening + 12 * kHour)}};
    // The null day stands for a day without any record; it has to be skipped and not dereferenced.
    auto timeline = QVSleepNightTimelineView::initWithSleepDays({QVTestNight(night), nullptr});
    ASSERT_EQ(timeline->nights().size(), 1u) << "a day without a night has no bar";
    EXPECT_EQ(timeline->axisStart(), KQDate(evening + 4 * kHour));
    EXPECT_EQ(timeline->axisEnd(), KQDate(evening + 13 * kHour)) << "to the whole hour after 6:30";
    // The view states its own height for the nights it holds, and the bars get their frames only
    // in the layout pass that follows.
    timeline->setFrame({0, 0, 320, timeline->preferredHeight()});
    timeline->layoutIfNeeded();
    // One bar for the time in bed, then one for each span asleep, in that order. The indices below
    // rely on it.
    ASSERT_EQ(timeline->bars().size(), 3u);
    // The axis runs 9 hours, from 22:00 to 07:00, over 320 - 32 = 288 points, so an hour is 32
    // points wide. The bar in bed then ends at 16 + 8.5 * 32 = 288.
    const double inset = 16, perHour = (320 - 2 * inset) / 9;
    const auto x = [&](double hoursAfterTen) { return inset + hoursAfterTen * perHour; };
    EXPECT_NEAR(timeline->bars()[0]->frame().minX(), x(0), 1e-9) << "in bed from 10 PM";
    EXPECT_NEAR(timeline->bars()[0]->frame().maxX(), x(8.5), 1e-9) << "to 6:30";
    EXPECT_NEAR(timeline->bars()[1]->frame().minX(), x(0.5), 1e-9) << "asleep from 10:30";
    EXPECT_NEAR(timeline->bars()[1]->frame().maxX(), x(4), 1e-9) << "to 2:00";
    EXPECT_NEAR(timeline->bars()[2]->frame().minX(), x(4.25), 1e-9) << "again from 2:15";
    EXPECT_FALSE(timeline->bars()[1]->backgroundColor()->isEqual(*timeline->bars()[0]->backgroundColor()));
    std::vector<std::string> hours;
    for (const auto& label : timeline->hourLabels()) {
        hours.push_back(label->text().value_or(""));
        EXPECT_GE(label->frame().minX(), 0);
        EXPECT_LE(label->frame().maxX(), 320);
        EXPECT_GE(label->frame().minY(), timeline->bars()[0]->frame().maxY()) << "under the bars";
    }
    // Every second hour is labelled, counted from the start of the axis, so its end at 7 AM has no
    // label. The character before AM and PM is a narrow no-break space; an ordinary space would
    // not compare equal.
    EXPECT_EQ(hours, (std::vector<std::string>{"10\u202fPM", "12\u202fAM", "2\u202fAM", "4\u202fAM", "6\u202fAM"}));
    EXPECT_EQ(QVSleepNightTimelineView::initWithSleepDays({})->preferredHeight(), 0) << "no nights, no height";
}

}  // namespace
