// Category and day summaries: truncation behind the show-more row, reports
// before their results, placements, coded-value rows, the unnamed category,
// category order and the delegate calls.

#include <gtest/gtest.h>

#include <atomic>

#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDaySummary.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJInspectableValue.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

// Feeds hand-made records into category and day summaries and checks the display rows that come
// out. Records go in through addMedicalRecord, recomputeIfNeeded starts a build, and the rows are
// read once the queues are idle. A category summary reports a finished build to its delegate, and
// a day summary reports once its categories are ready. One recorder serves as delegate for both
// kinds, so its counters run on through a whole test. The records made here share one date, so the
// order of rows cannot come from their dates.
XJMedicalRecordRef labResult(const std::string& id, XJInspectableValueRef value = XJInspectableValue::string("normal"),
                             const char* category = "laboratory") {
    auto fields = T::recordFields(T::day(2025, 12, 20), "effectiveStartDate");
    fields.FHIRIdentifier = id;
    fields.fallbackDisplayString = "result " + id;
    XJDiagnosticTestResult::Fields kind;
    kind.category = category;
    // The value is wrapped as a single one even when it is itself a collection of coded values, so
    // such a result still has one title row with several value rows under it.
    kind.value = XJInspectableValueCollection::inspectableValueCollectionSingleWithValue(std::move(value));
    return XJDiagnosticTestResult::make(fields, kind);
}

// The results are the FHIR identifiers of lab results, and this is how a report finds the rows
// that belong under it. An identifier that matches no added record is allowed; the report is then
// shown alone.
XJMedicalRecordRef report(const std::string& id, std::vector<std::string> results) {
    auto fields = T::recordFields(T::day(2025, 12, 20), "effectiveStartDate");
    fields.FHIRIdentifier = id;
    fields.fallbackDisplayString = "panel " + id;
    XJDiagnosticTestReport::Fields kind;
    kind.results = std::move(results);
    return XJDiagnosticTestReport::make(fields, kind);
}

XJMedicalRecordRef condition(const std::string& name) {
    auto fields = T::recordFields(T::day(2025, 12, 20), "onsetDate");
    fields.fallbackDisplayString = name;
    return XJConditionRecord::make(fields, {});
}

// Category callbacks are expected on the summary's resource queue and not on the test's thread,
// hence the atomic members. The queue flag starts true and stays false after the first callback
// from elsewhere, so one check at the end covers every build.
class Recorder : public QVMedicalRecordCategorySummaryDelegate, public QVMedicalRecordDaySummaryDelegate {
public:
    void categorySummaryDidFinishRecompute(QVMedicalRecordCategorySummary& summary) override {
        ++builds;
        onResourceQueue = onResourceQueue && summary.resourceQueue()->isCurrent();
    }
    void daySummaryHasDisplayItemUpdate(QVMedicalRecordDaySummary&) override { ++dayUpdates; }
    std::atomic<int> builds = 0, dayUpdates = 0;
    std::atomic<bool> onResourceQueue = true;
};

class QVMedicalRecordSummariesTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
        profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    }
    QVMedicalRecordCategorySummaryRef summary(int64_t category, bool showTitle = true) {
        return QVMedicalRecordCategorySummary::initWithProfileCategoryTypeShowCategoryTitleDelegate(profile, category, showTitle, recorder);
    }
    // The rows once the build a first query starts has finished.
    QVMedicalRecordDisplayItems built(const QVMedicalRecordCategorySummaryRef& s) {
        s->recomputeIfNeeded();
        // The request above returns before the rows exist. Reading them without waiting could give
        // the rows from before the build.
        runUntilIdle();
        return s->displayItems();
    }
    // Rows without a title, such as the value rows of lab results, become a dash, so the expected
    // lists show their position too.
    static std::vector<std::string> titles(const QVMedicalRecordDisplayItems& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item->title.value_or("-"));
        return out;
    }
    std::shared_ptr<QVProfile> profile;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(QVMedicalRecordSummariesTest, EightCountedRecordsShowFiveAndTheRestBehindTheShowMoreRowFewerShowAll) {
    struct Case {
        int conditions;
        size_t visibleRows;
        int64_t hiddenRecords;
    };
    // The cut falls between seven and eight records. Seven give a header and seven rows. Eight
    // give a header, five records and the show-more row, so 7 rows with 3 records hidden; twelve
    // also give 7 rows, with 7 hidden.
    for (const auto& c : {Case{6, 7, 0}, Case{7, 8, 0}, Case{8, 7, 3}, Case{12, 7, 7}}) {
        SCOPED_TRACE(c.conditions);
        auto s = summary(4);
        EXPECT_EQ(s->additionalRecordCount() + s->additionalDisplayItemCount(), 0) << "nothing hidden before the first build";
        for (int i = 0; i < c.conditions; ++i) s->addMedicalRecord(condition("c" + std::to_string(i)));
        const auto rows = built(s);
        ASSERT_EQ(rows.size(), c.visibleRows);
        EXPECT_EQ(rows.front()->displayItemType, 2) << "a full category title header";
        EXPECT_EQ(rows.front()->placement, QVMedicalRecordCellPlacementFirst);
        EXPECT_EQ(s->additionalRecordCount(), c.hiddenRecords);
        const auto& last = rows.back();
        EXPECT_EQ(last->placement, QVMedicalRecordCellPlacementLast);
        EXPECT_TRUE(last->separatorHidden);
        if (c.hiddenRecords == 0) {
            EXPECT_EQ(last->title, "c" + std::to_string(c.conditions - 1));
            // A record that closes the category keeps the default gap in its separator, while the
            // record just above a show-more row has no inset at all.
            EXPECT_EQ(last->separatorInsets, (QVMedicalRecordSeparatorInsets{0, QVMedicalRecordCellDefaultGap, 0, 0}));
            continue;
        }
        EXPECT_EQ(last->displayItemType, 8);
        EXPECT_EQ(last->title, KQFormat(XJHealthInterfaceClinicalLocalizedString("SHOW %d MORE"), c.hiddenRecords));
        // The row refers back to its summary through a weak pointer, so the code handling a tap
        // can lock it and ask that summary to expand.
        EXPECT_EQ(last->categorySummary.lock(), s);
        EXPECT_EQ(rows[rows.size() - 2]->separatorInsets, (QVMedicalRecordSeparatorInsets{0, 0, 0, 0}));
        // A condition takes one row, so hidden rows and hidden records agree here. They differ for
        // lab results, which take a title row and at least one value row each.
        EXPECT_EQ(s->additionalDisplayItemCount(), c.hiddenRecords);
        // The offset is the index at which hidden rows would be inserted: the header and five
        // records fill 0 to 5, so the show-more row stands at 6.
        EXPECT_EQ(s->truncationDisplayItemOffset(), 6u);

        // The recorder is shared by all four cases, so the count is compared with its value just
        // before. Both requests are made before the queues run and must end in a single rebuild.
        const int before = recorder->builds;
        s->showTruncatedRecords();
        s->showTruncatedRecords();
        runUntilIdle();
        EXPECT_EQ(recorder->builds, before + 1) << "asking twice builds once";
        const auto all = s->displayItems();
        std::vector<std::string> expected{"-"};
        for (int i = 0; i < c.conditions; ++i) expected.push_back("c" + std::to_string(i));
        auto got = titles(all);
        // The header's title is replaced by a dash because this comparison is about the records
        // and their order.
        got.front() = "-";
        EXPECT_EQ(got, expected) << "every record in record order, no show-more row";
        EXPECT_EQ(all.back()->placement, QVMedicalRecordCellPlacementLast);
    }
    EXPECT_TRUE(recorder->onResourceQueue);
}

TEST_F(QVMedicalRecordSummariesTest, ReportsNeverCountAndStandBeforeTheirResultsWhateverTheOrderOfAdding) {
    auto s = summary(2);
    // The results r1 and r2 are added before their report and between unrelated results. They must
    // leave that place and follow p1, after the results that belong to no report. With the reports
    // counted there would be nine records and the list would be cut.
    s->addMedicalRecord(labResult("a"));
    s->addMedicalRecord(labResult("r1"));
    s->addMedicalRecord(labResult("r2"));
    s->addMedicalRecord(report("p1", {"r1", "r2"}));
    for (int i = 0; i < 4; ++i) s->addMedicalRecord(labResult("b" + std::to_string(i)));
    s->addMedicalRecord(report("p2", {"gone"}));
    const auto rows = built(s);
    const std::vector<std::string> expected{"Lab Results", "result a", "-", "result b0", "-", "result b1", "-", "result b2", "-",
                                            "result b3", "-", "panel p1", "result r1", "-", "result r2", "-", "panel p2"};
    auto got = titles(rows);
    got.front() = "Lab Results";
    ASSERT_EQ(got, expected) << "7 counted results and two reports: nothing hidden";
    // Row 0 is the header and the five loose results take two rows each, 1 to 10, so the first
    // report stands at 11 with its first result at 12 and 13.
    EXPECT_EQ(rows[11]->displayItemType, 9);
    EXPECT_EQ(rows[12]->separatorStyle, 1) << "a result's title row runs into its value row";
    EXPECT_EQ(rows[13]->valueString, "normal");
}

TEST_F(QVMedicalRecordSummariesTest, ARecordRowAndAResultTitleRowCarryTheDateCaptionAlone) {
    // The group above them names the date; the row says only what the date is.
    auto record = condition("asthma");
    auto result = labResult("a");
    // Categories 4 and 2 are paired with a record of their own kind, since a summary refuses
    // records of another category.
    for (const auto& [category, item] : {std::pair{int64_t(4), record}, std::pair{int64_t(2), result}}) {
        SCOPED_TRACE(category);
        auto s = summary(category);
        s->addMedicalRecord(item);
        const auto rows = built(s);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[1]->displayItemType, 5);
        EXPECT_EQ(rows[1]->subtitle, QVMedicalRecordDisplayableForRecord(item)->meaningfulDateTitle());
        EXPECT_FALSE(rows[1]->subtitle.value_or("").empty());
    }
}

TEST_F(QVMedicalRecordSummariesTest, AReportClosingTheVisibleRowsMovesIntoTheHiddenRowsBeforeItsResults) {
    auto s = summary(2, false);
    for (int i = 1; i <= 8; ++i) s->addMedicalRecord(labResult("r" + std::to_string(i)));
    s->addMedicalRecord(report("p", {"r6", "r7", "r8"}));
    const auto rows = built(s);
    EXPECT_EQ(rows.front()->displayItemType, 3) << "a minimized header";
    // One minimized header, five results of two rows each and the show-more row make 12.
    ASSERT_EQ(rows.size(), 1u + 10u + 1u);
    // Row 10 is the value row of r5. The report sorts between r5 and r6, so without the move it
    // would be the last visible row, cut off from all its results.
    EXPECT_EQ(rows[10]->medicalRecord->FHIRIdentifier(), "r5");
    EXPECT_EQ(rows.back()->displayItemType, 8);
    ASSERT_TRUE(s->truncatedDisplayItems());
    EXPECT_EQ(s->truncatedDisplayItems()->front()->title, "panel p");
    // Three results are hidden. The report moved with them but is not counted.
    EXPECT_EQ(s->additionalRecordCount(), 3);
}

TEST_F(QVMedicalRecordSummariesTest, CodedValueRowsComeTitleFirstThenInCollectionOrderWithTheLastClosingTheGroup) {
    auto coded = XJInspectableValue::codedValueCollection({
        XJCodedValue::codedValueWithCodings({T::coding("lab-test-codes", "1")}, XJInspectableValue::quantity(7.5, "mm[Hg]"), {{4.0, 10.0}}),
        XJCodedValue::codedValueWithCodings({T::coding("lab-test-codes", "2")}, XJInspectableValue::dataAbsent("lost")),
        XJCodedValue::codedValueWithCodings({T::coding("lab-test-codes", "3")}, XJInspectableValue::string("positive")),
    });
    // Code 3 alone is given a name, so its row is titled Culture while the row for code 2 has no
    // title.
    T::seedConcept("lab-test-codes", "3", "Culture");
    auto s = summary(2);
    s->addMedicalRecord(labResult("x", coded));
    const auto rows = built(s);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1]->title, "result x");
    // The first coded value carries a range of 4 to 10 of its own, yet the row keeps the plain
    // value type.
    EXPECT_EQ(rows[2]->displayItemType, 6) << "the row parses the value with the result's own (here no) ranges";
    EXPECT_EQ(rows[2]->valueString, "7.5");
    EXPECT_EQ(rows[2]->subtitle, "mmHg") << "units shown in their display form";
    EXPECT_EQ(rows[3]->displayItemType, 6);
    EXPECT_EQ(rows[3]->valueString, XJHealthInterfaceClinicalLocalizedString("MEDICAL_RECORD_DETAIL_VALUE_DATA_ABSENT"));
    EXPECT_EQ(rows[3]->title, std::nullopt);
    EXPECT_EQ(rows[4]->title, "Culture");
    EXPECT_EQ(rows[4]->valueString, "positive");
    // Style 1 joins a row to the next one of the same result. The title and the first two values
    // have it, and the last value ends the group with style 0.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(rows[i]->separatorStyle, 1) << i;
    EXPECT_EQ(rows[4]->separatorStyle, 0);
    EXPECT_EQ(rows[4]->placement, QVMedicalRecordCellPlacementLast);
}

TEST_F(QVMedicalRecordSummariesTest, AnEmptySummaryNeverBuildsAndARecordOfAnotherCategoryFailsTheConsistencyCheck) {
    auto s = summary(2);
    // With no records the request starts no build, so the delegate hears nothing and the list
    // stays empty.
    EXPECT_TRUE(built(s).empty());
    EXPECT_EQ(recorder->builds, 0);
    try {
        s->addMedicalRecord(condition("c"));
        // Reached when the summary accepts the record, so a missing exception fails the test
        // instead of passing unnoticed.
        FAIL() << "no failure";
    } catch (const KQException& e) {
        EXPECT_NE(std::string(e.what()).find("Adding new medical record of different type (medicalRecord.recordCategoryType) to category "
                                             "of type (self.categoryType)"),
                  std::string::npos)
            << e.what();
    }
    // The check must come before the record is stored: after the exception the summary still has
    // nothing to build.
    EXPECT_TRUE(built(s).empty());
}

TEST_F(QVMedicalRecordSummariesTest, AResultOfNoKnownKindGetsAnUntitledCategoryAfterTheNamedOnes) {
    auto day = QVMedicalRecordDaySummary::initWithProfileShowCategoryTitlesDelegate(profile, true, recorder);
    // The result of the unknown kind is added first, yet its category has to come last, so the
    // order cannot be that of adding.
    day->addMedicalRecord(labResult("o", XJInspectableValue::string("x"), "imaging"));
    day->addMedicalRecord(condition("c"));
    day->addMedicalRecord(labResult("l"));
    day->recomputeIfNeeded();
    runUntilIdle();
    EXPECT_EQ(recorder->dayUpdates, 1) << "told once all three categories have built";
    const int64_t count = day->numberOfDisplayItems();
    // The condition takes a header and one row; each lab result takes a header, a title row and a
    // value row.
    ASSERT_EQ(count, 2 + 3 + 3);
    std::vector<int64_t> headers;
    for (int64_t i = 0; i < count; ++i) {
        auto item = day->displayItemAtIndex(i);
        if (item->displayItemType != 2) continue;
        headers.push_back(item->recordCategoryType);
        // The current header is already in the list at this point, so a size above one means that
        // another category stands above it. The first header gets no extra padding.
        EXPECT_EQ(item->extraTopPadding, !headers.empty() && headers.size() > 1) << i;
        if (item->recordCategoryType == 0) {
            EXPECT_TRUE(item->title.value_or("").empty());
            EXPECT_EQ(item->image, nullptr);
        }
    }
    EXPECT_EQ(headers, (std::vector<int64_t>{4, 2, 0})) << "Conditions, Lab Results, then the unnamed one";
    // An index one past the end gives null, not an exception.
    EXPECT_EQ(day->displayItemAtIndex(count), nullptr);
    auto group = QVMedicalRecordDisplayItemGroup::displayItemGroupWithDaySummary(day);
    // A group made from a day summary holds no list of its own. Its count and its rows come
    // through the day summary, and the row at index 1 is the very same object.
    EXPECT_EQ(group->displayItems(), std::nullopt);
    EXPECT_EQ(group->numberOfDisplayItems(), count);
    EXPECT_EQ(group->displayItemAtIndex(1), day->displayItemAtIndex(1));
}

TEST(QVMedicalRecordCategoryOrder, NamesSortInTheUsersLanguageIgnoringCase) {
    // An accented initial sorts with its letter, not after every unaccented name.
    EXPECT_TRUE(QVLocalizedCaseInsensitiveLess("\xC3\x89tat", "Vaccins"));
    EXPECT_FALSE(QVLocalizedCaseInsensitiveLess("Vaccins", "\xC3\x89tat"));
    // Compared by bytes, a capital C would come before a lowercase a, so this holds just when case
    // is ignored.
    EXPECT_TRUE(QVLocalizedCaseInsensitiveLess("allergies", "Conditions"));
    // Names that differ in case alone count as equal, and neither is less than the other. A
    // comparison used for sorting needs this, as std::sort requires a strict weak ordering.
    EXPECT_FALSE(QVLocalizedCaseInsensitiveLess("Lab", "lab"));
}

TEST_F(QVMedicalRecordSummariesTest, ADaySummaryTellsAgainWhenAnExpandedCategoryHasRebuilt) {
    auto day = QVMedicalRecordDaySummary::initWithProfileShowCategoryTitlesDelegate(profile, false, recorder);
    EXPECT_EQ(day->numberOfDisplayItems(), 0);
    // Nine conditions exceed the limit of seven, so the day shows a header, five records and the
    // show-more row, the last at index 6.
    for (int i = 0; i < 9; ++i) day->addMedicalRecord(condition("c" + std::to_string(i)));
    day->recomputeIfNeeded();
    runUntilIdle();
    EXPECT_EQ(recorder->dayUpdates, 1);
    EXPECT_EQ(day->numberOfDisplayItems(), 7);
    auto appendix = day->displayItemAtIndex(6);
    ASSERT_EQ(appendix->displayItemType, 8);
    // The expansion is asked of the category and not of the day. The day must notice the
    // category's finished rebuild by itself and pass the news on, which raises the count to 2.
    appendix->categorySummary.lock()->showTruncatedRecords();
    runUntilIdle();
    EXPECT_EQ(recorder->dayUpdates, 2);
    // The expanded category has its header and all nine records, and the show-more row is gone.
    EXPECT_EQ(day->numberOfDisplayItems(), 10);
}

}  // namespace
