// Displayable records: the defaults every kind inherits and the medication kinds.

#include <gtest/gtest.h>

#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace R = XJHealthRecordsStoreTesting;

// A display item reduced to its two texts. The equality lets whole lists be compared in one check,
// and the stream operator makes a mismatch readable in the test output.
struct Row {
    std::string title;
    std::string text;
    bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Row& row) { return os << "{" << row.title << ": " << row.text << "}"; }
// A missing text becomes "(nil)" while an empty one stays empty, because both occur in valid rows:
// a range row has neither text, and a row with no performers has an empty one.
std::vector<Row> rowsOf(const QVMedicalRecordDisplayItems& items) {
    std::vector<Row> rows;
    for (const auto& item : items) rows.push_back({item->title.value_or("(nil)"), item->subtitle.value_or("(nil)")});
    return rows;
}

class QVMedicalRecordDisplayableTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
        // These concepts resolve in the tests below. The code "unknown" is not seeded under "rx",
        // so a task made from it finds no concept.
        R::seedConcept("rx", "active", "Active");
        R::seedConcept("rx", "pain", "Pain");
        R::seedConcept("rx", "healed", "Healed");
        R::seedConcept("rx", "aspirin", "Aspirin");
    }
    XJMedicalCodingTaskRef task(const char* code) { return R::task({R::coding("rx", code)}); }

    // Runs a fetch; checks it completed once, on the queue named.
    template <class Result, class Fetch>
    Result fetch(Fetch&& start, const KQQueueRef& expectedQueue) {
        Result result{};
        int calls = 0;
        start([&](Result value) {
            ++calls;
            // The completion may run outside any queue, so the label is read after a null check
            // and "?" stands in for it.
            EXPECT_TRUE(expectedQueue->isCurrent()) << "completed on " << (KQQueue::current() ? KQQueue::current()->label() : "?");
            result = std::move(value);
        });
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        return result;
    }
    // Wraps the record anew and fetches its detail rows, which complete on the global queue and
    // not on the store's own queue.
    std::vector<Row> details(const XJMedicalRecordRef& record) {
        auto d = QVMedicalRecordDisplayableForRecord(record);
        return rowsOf(fetch<QVMedicalRecordDisplayItems>(
            [&](auto done) { d->fetchDetailItemsWithHealthRecordsStore(store, done); }, KQQueue::global()));
    }
    // Built with the fixture object and so before `SetUp` seeds the concepts. The tests depend on
    // the store finding concepts that are seeded after it was created.
    std::shared_ptr<XJHealthRecordsStore> store = XJHealthRecordsStore::initWithHealthStore(XJHealthStore::init());
};

TEST_F(QVMedicalRecordDisplayableTest, TitleIsTheConceptElseTheFallbackOnTheStoreQueue) {
    struct Case {
        const char* name;
        std::vector<XJMedicalCodingRef> codings;
        std::string expected;
    };
    // This code does resolve, but to an empty name, which must count as no title just like a code
    // that does not resolve.
    R::seedConcept("rx", "blank", "");
    const Case cases[] = {
        {"resolved", {R::coding("rx", "unknown"), R::coding("rx", "aspirin")}, "Aspirin"},
        {"nothing resolves", {R::coding("rx", "unknown")}, "Fallback"},
        {"empty concept name", {R::coding("rx", "blank")}, "Fallback"},
        {"no codings", {}, "Fallback"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fields = R::recordFields(nullptr);
        fields.medicalRecordCodings = c.codings;
        fields.fallbackDisplayString = "Fallback";
        auto d = QVMedicalRecordDisplayableForRecord(XJUnknownRecord::make(fields, {}));
        // Titles complete on the store's queue, unlike the detail rows, so a caller that touches
        // the interface has to move to the main queue itself.
        EXPECT_EQ(fetch<std::string>([&](auto done) { d->fetchTitleWithHealthRecordsStore(store, done); }, store->queue()), c.expected);
    }
}

TEST_F(QVMedicalRecordDisplayableTest, DefaultsOfAPlainRecordAndTheDateLessRecord) {
    auto fields = R::recordFields(R::day(2019, 6, 7), "onsetDate");
    fields.note = "Seen twice";
    auto dated = QVMedicalRecordDisplayableForRecord(XJUnknownRecord::make(fields, {}));
    // Unknown records keep every default but their title and category.
    EXPECT_EQ(dated->subtitle(), "");
    EXPECT_TRUE(dated->isDisplayable());
    EXPECT_FALSE(dated->isDateLess());
    EXPECT_EQ(dated->codings(), nullptr);
    EXPECT_EQ(dated->chartValue(), nullptr);
    EXPECT_EQ(dated->meaningfulDate(), R::day(2019, 6, 7)->dateForUTC());
    // The row title "Onset" follows from the date key "onsetDate" given to the fields.
    EXPECT_EQ(details(dated->record()), (std::vector<Row>{{"Onset", "Jun 7, 2019"}, {"Note", "Seen twice"}}));

    auto dateLess = QVMedicalRecordDisplayableForRecord(XJUnknownRecord::make(R::recordFields(nullptr), {}));
    EXPECT_TRUE(dateLess->isDateLess());
    // Without a date of its own the record falls back to its modified date, and the row is then
    // titled "Updated". The fallback does not make the record dated: `isDateLess` stays true, so
    // grouping must ask that and not look at `meaningfulDate`.
    EXPECT_EQ(dateLess->meaningfulDate(), dateLess->record()->modifiedDate());
    EXPECT_EQ(details(dateLess->record()), (std::vector<Row>{{"Updated", "Sep 13, 2020"}}));

    auto groups = fetch<std::optional<std::vector<QVMedicalRecordDisplayItems>>>(
        [&](auto done) { dated->fetchStructuredFieldItemsWithHealthRecordsStore(store, done); }, KQQueue::global());
    // No groups at all is reported as a missing value and not as an empty list.
    EXPECT_FALSE(groups);
    auto chart = fetch<XJInspectableValueInRangeRef>([&](auto done) { dated->fetchChartValueWithRangeWithHealthStore(store, done); },
                                                    KQQueue::global());
    EXPECT_EQ(chart, nullptr);
}

TEST_F(QVMedicalRecordDisplayableTest, DisplayNameRowsPerCodingWithTheNoTextText) {
    XJMedicationOrder::Fields fields;
    fields.medicationCodings = {R::coding("rx", "aspirin", "Aspirin 81 mg"), R::coding("atc", "B01", "")};
    auto d = QVMedicalRecordDisplayableForRecord(XJMedicationOrder::make(R::recordFields(nullptr), fields));
    auto rows = rowsOf(fetch<QVMedicalRecordDisplayItems>([&](auto done) { d->fetchDisplayNameItemWithHealthRecordsStore(store, done); },
                                                          KQQueue::global()));
    // One row per coding, in the order given. The title joins the coding's system and code with a
    // space, and the text is its display string. An empty display string gives "No Text", so the
    // row for "atc B01" stays visible.
    EXPECT_EQ(rows, (std::vector<Row>{{"rx aspirin", "Aspirin 81 mg"}, {"atc B01", "No Text"}}));

    // An unknown record has no codings, which gives an empty list here and not a row with a
    // placeholder text.
    auto none = QVMedicalRecordDisplayableForRecord(XJUnknownRecord::make(R::recordFields(nullptr), {}));
    EXPECT_TRUE(fetch<QVMedicalRecordDisplayItems>([&](auto done) { none->fetchDisplayNameItemWithHealthRecordsStore(store, done); },
                                                   KQQueue::global())
                    .empty());
}

TEST_F(QVMedicalRecordDisplayableTest, PeriodRowByTheEpsilonRule) {
    using D = QVMedicalRecordDisplayable;
    const auto start = R::day(2020, 1, 1);
    // Same instant as the start but with another form, so the two dates are different objects that
    // differ in more than identity. They must still count as one moment.
    const auto sameInstant = XJMedicalDate::medicalDateWithDateForUTCForm(start->dateForUTC(), 4);
    struct Case {
        const char* name;
        XJMedicalDateRef start, end;
        std::optional<Row> expected;
    };
    const Case cases[] = {
        {"neither", nullptr, nullptr, std::nullopt},
        {"start only", start, nullptr, Row{"S", "Jan 1, 2020"}},
        {"end only", nullptr, R::day(2020, 2, 1), Row{"E", "Feb 1, 2020"}},
        {"same instant", start, sameInstant, Row{"I", "Jan 1, 2020"}},
        {"end before start", start, R::day(2019, 12, 1), Row{"I", "Jan 1, 2020"}},
        {"range", start, R::day(2020, 2, 1), Row{"R", "Jan 1, 2020 \u2013 Feb 1, 2020"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = D::_periodDisplayItem(c.start, c.end, "S", "E", "I", "R");
        if (!c.expected) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(rowsOf({row}).front(), *c.expected);
    }
}

TEST_F(QVMedicalRecordDisplayableTest, DosageGroupsOpenEndedFirstThenByEndDateAndNilWithoutDosages) {
    auto dosage = [](const char* instruction, XJMedicalDateRef end) {
        XJMedicationDosage d;
        d.instruction = instruction;
        // Without an end the dosage has no period at all, which puts it among the open-ended ones.
        if (end) d.timingPeriod = XJMedicationDosage::TimingPeriod{nullptr, end};
        return d;
    };
    XJMedicationRecord::Fields fields;
    fields.dosages = {dosage("late", R::day(2021, 5, 1)), dosage("open one", nullptr), dosage("early", R::day(2020, 5, 1)),
                      dosage("", nullptr)};
    auto d = QVMedicalRecordDisplayableForRecord(XJMedicationRecord::make(R::recordFields(nullptr), fields));
    auto groups = fetch<std::optional<std::vector<QVMedicalRecordDisplayItems>>>(
        [&](auto done) { d->fetchStructuredFieldItemsWithHealthRecordsStore(store, done); }, KQQueue::global());
    ASSERT_TRUE(groups);
    std::vector<std::vector<Row>> got;
    for (const auto& g : *groups) got.push_back(rowsOf(g));
    const std::string dose = "Dosage Instructions";
    // The input order is late, open, early, open. The two open-ended dosages come first and keep
    // their order between themselves, then the others by end date, 2020 before 2021. An empty
    // instruction shows "No Text", and the period is the title of a second row whose text is
    // empty.
    EXPECT_EQ(got, (std::vector<std::vector<Row>>{
                       {{dose, "open one"}, {"No Date", ""}},
                       {{dose, "No Text"}, {"No Date", ""}},
                       {{dose, "early"}, {"Ended May 1, 2020", ""}},
                       {{dose, "late"}, {"Ended May 1, 2021", ""}},
                   }));
    // The extra padding sits on the first row of a group and separates it from the group above;
    // the rows inside a group stay close together.
    EXPECT_TRUE((*groups)[0][0]->extraTopPadding);
    EXPECT_FALSE((*groups)[0][1]->extraTopPadding);

    auto none = QVMedicalRecordDisplayableForRecord(XJMedicationOrder::make(R::recordFields(nullptr), {}));
    // No dosages gives no value, not an empty list. Allergies without reactions behave differently
    // and give an empty list.
    EXPECT_FALSE((fetch<std::optional<std::vector<QVMedicalRecordDisplayItems>>>(
        [&](auto done) { none->fetchStructuredFieldItemsWithHealthRecordsStore(store, done); }, KQQueue::global())));
}

TEST_F(QVMedicalRecordDisplayableTest, MedicationKindsTitlesCategoryAndDetailRows) {
    XJMedicationOrder::Fields order;
    order.medicationCodings = {R::coding("rx", "aspirin")};
    order.statusCodingTasks = {task("active")};
    // One reason resolves and one does not, so the row is expected to read "Pain", with no trace
    // of the second.
    order.reasonCodingsTasks = {task("pain"), task("unknown")};
    order.reasonEndedCodingsTasks = {task("healed")};
    order.earliestDosageDate = R::day(2020, 1, 1);
    order.writtenDate = R::day(2020, 1, 2);
    order.endedDate = R::day(2020, 3, 1);
    order.prescriber = "Dr. Ames";
    order.numberOfFills = 3;
    auto orderFields = R::recordFields(R::day(2020, 1, 2), "writtenDate");
    orderFields.note = "With food";

    XJMedicationDispenseRecord::Fields dispense;
    dispense.quantityDispensed = "30 tablets";
    dispense.handOverDate = R::day(2020, 1, 5);
    // The sole status task cannot be resolved, so the dispense record is expected to have no
    // status row at all.
    dispense.statusCodingTasks = {task("unknown")};

    XJMedicationRecord::Fields taken;
    taken.notTaken = true;
    taken.statusCodingTasks = {task("active")};
    taken.effectiveStartDate = R::day(2020, 1, 1);
    taken.effectiveEndDate = R::day(2020, 2, 1);
    taken.asserter = "Patient";
    taken.reasonsNotTakenCodingsTasks = {task("healed")};

    // The rows are compared as an ordered list, so the table also fixes the order in which each
    // kind shows its fields, not just their texts.
    struct Case {
        const char* name;
        XJMedicalRecordRef record;
        std::string title;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"order", XJMedicationOrder::make(orderFields, order), "Prescription",
         {{"Status", "Active"},
          {"First Dose", "Jan 1, 2020"},
          {"Prescribed", "Jan 2, 2020"},
          {"Ended", "Mar 1, 2020"},
          {"Prescriber", "Dr. Ames"},
          {"Refills Allowed", "3"},
          {"Reason", "Pain"},
          {"Reason Ended", "Healed"},
          {"Note", "With food"}}},
        {"dispense, status unresolved", XJMedicationDispenseRecord::make(R::recordFields(nullptr), dispense), "Dispensed Medication",
         {{"Quantity", "30 tablets"}, {"Dispensed", "Jan 5, 2020"}}},
        {"not taken", XJMedicationRecord::make(R::recordFields(nullptr), taken), "Medication",
         {{"Not Taken", "Yes"},
          {"Status", "Active"},
          {"Started \u2013 Ended", "Jan 1, 2020 \u2013 Feb 1, 2020"},
          {"Reported By", "Patient"},
          {"Reason Not Taken", "Healed"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = QVMedicalRecordDisplayableForRecord(c.record);
        EXPECT_EQ(d->title(), c.title);
        EXPECT_EQ(d->recordCategoryType(), 1);
        // The details are fetched from the record again and not from `d`, as the helper makes its
        // own wrapper.
        EXPECT_EQ(details(c.record), c.rows);
    }
    // The cases are picked by position, so a new case must go at the end of the table or these
    // indexes have to change. A medication marked as not taken names its date "Not Taken", while
    // the order takes "Prescribed" from its "writtenDate" key.
    EXPECT_EQ(QVMedicalRecordDisplayableForRecord(cases[2].record)->meaningfulDateTitle(), "Not Taken");
    EXPECT_EQ(QVMedicalRecordDisplayableForRecord(cases[0].record)->meaningfulDateTitle(), "Prescribed");
}

TEST_F(QVMedicalRecordDisplayableTest, FailedCodingTasksLeaveOutConceptRowsAndStillCompleteOnce) {
    XJMedicationOrder::Fields order;
    order.statusCodingTasks = {task("active")};
    order.prescriber = "Dr. Ames";
    auto record = XJMedicationOrder::make(R::recordFields(nullptr), order);
    // The concept for "active" is seeded, so its row would be present without this failure. The
    // error is set up just before the fetch so that it meets the status task. The prescriber needs
    // no lookup and must still appear, and the helper checks that the completion runs exactly
    // once.
    R::failNextCodingTasks(KQError::make(XJHealthRecordsErrorDomain, XJHealthRecordsErrorNotFound));
    EXPECT_EQ(details(record), (std::vector<Row>{{"Prescriber", "Dr. Ames"}}));
}

// A coded value has no record behind it and so no fallback string. When no concept is found, the
// title is the general default for test results. Like a record's title, it completes on the
// store's queue.
TEST_F(QVMedicalRecordDisplayableTest, CodedValueTitleFallsBackToTheTestResultDefault) {
    auto resolved = XJCodedValue::codedValueWithCodings({R::coding("rx", "aspirin")});
    auto unresolved = XJCodedValue::codedValueWithCodings({R::coding("rx", "unknown")});
    EXPECT_EQ(fetch<std::string>([&](auto done) { QVCodedValueFetchTitleWithHealthRecordsStore(resolved, store, done); }, store->queue()),
              "Aspirin");
    EXPECT_EQ(fetch<std::string>([&](auto done) { QVCodedValueFetchTitleWithHealthRecordsStore(unresolved, store, done); }, store->queue()),
              XJDiagnosticTestResultDefaultDisplayString());
}

// ---- results, reports, conditions, allergies, procedures, vaccinations, unknown records

using V = XJInspectableValue;
// Test results hold a collection of values, so even one value has to be wrapped.
XJInspectableValueCollectionRef single(XJInspectableValueRef value) {
    return XJInspectableValueCollection::inspectableValueCollectionSingleWithValue(std::move(value));
}

TEST_F(QVMedicalRecordDisplayableTest, KindsReportTheirCategoryTitleAndCodings) {
    // Results carry a value here so that they have a chart value, and the loop below can check
    // that the other kinds have none.
    auto result = [](const char* category) {
        XJDiagnosticTestResult::Fields f;
        f.category = category;
        f.value = single(V::quantity(5, "mmol/L"));
        return XJDiagnosticTestResult::make(R::recordFields(nullptr), f);
    };
    struct Case {
        const char* name;
        XJMedicalRecordRef record;
        int64_t category;
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {"lab result", result("laboratory"), 2, "Lab Result"},
        {"vital", result("vital-signs"), 3, "Vital"},
        {"other result", result("imaging"), 0, std::nullopt},
        {"empty-category result", result(""), 0, std::nullopt},
        {"report", XJDiagnosticTestReport::make(R::recordFields(nullptr), {}), 2, "Lab Panel"},
        {"condition", XJConditionRecord::make(R::recordFields(nullptr), {}), 4, "Condition"},
        {"procedure", XJProcedureRecord::make(R::recordFields(nullptr), {}), 5, "Procedure"},
        {"vaccination", XJVaccinationRecord::make(R::recordFields(nullptr), {}), 6, "Immunization"},
        {"allergy", XJAllergyRecord::make(R::recordFields(nullptr), {}), 7, "Allergy"},
        {"unknown", XJUnknownRecord::make(R::recordFields(nullptr), {}), 8, "Record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = QVMedicalRecordDisplayableForRecord(c.record);
        EXPECT_EQ(d->recordCategoryType(), c.category);
        EXPECT_EQ(d->title(), c.title);
        // Checked in both directions: results must have a chart value and the other kinds must
        // not. The next check does the same for codings, which are null for unknown records alone.
        EXPECT_EQ(d->chartValue() != nullptr, c.record->isKindOfClass(XJDiagnosticTestResult::kqClass()));
        EXPECT_EQ(d->codings() == nullptr, c.record->isKindOfClass(XJUnknownRecord::kqClass()));
    }
}

TEST_F(QVMedicalRecordDisplayableTest, ResultRowsPutTheRangeRowInPlaceOfTheValueAndShowAbsentData) {
    const std::string value = "Value";
    // The results differ in value and ranges but share the remaining fields, so each has the same
    // rows after its value. Those shared rows are kept in `tail`, and `with` puts the value rows
    // in front of them.
    auto result = [&](XJInspectableValueCollectionRef v, std::vector<XJMedicalReferenceRange> ranges) {
        XJDiagnosticTestResult::Fields f;
        f.category = "laboratory";
        f.value = std::move(v);
        f.referenceRanges = std::move(ranges);
        f.statusCodingTasks = {task("active")};
        f.issueDate = R::day(2022, 4, 2);
        f.performers = std::vector<std::string>{};
        return XJDiagnosticTestResult::make(R::recordFields(nullptr), f);
    };
    // A performer list that is present but empty still gives its row, with an empty text.
    const std::vector<Row> tail{{"Status", "Active"}, {"Released", "Apr 2, 2022"}, {"Confirmed By", ""}};
    auto with = [&](std::vector<Row> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* name;
        XJMedicalRecordRef record;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"renderable range", result(single(V::quantity(5.4, "mmol/L")), {{4.0, 7.0}}), with({{"(nil)", "(nil)"}})},
        {"no range: value and unit joined", result(single(V::quantity(5.4, "mmol/L")), {}),
         with({{value, "5.4 mmol/L"}})},
        {"text value", result(single(V::string("Negative")), {}), with({{value, "Negative"}})},
        {"data absent", result(single(V::dataAbsent("Sample lost")), {}),
         with({{value, "Not Recorded"}, {"Reason Not Recorded", "Sample lost"}})},
        {"no value", result(nullptr, {}), tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = QVMedicalRecordDisplayableForRecord(c.record);
        auto items = fetch<QVMedicalRecordDisplayItems>([&](auto done) { d->fetchDetailItemsWithHealthRecordsStore(store, done); },
                                                        KQQueue::global());
        EXPECT_EQ(rowsOf(items), c.rows);
        // Made into a string because comparing two C strings with == would compare their
        // addresses.
        if (std::string(c.name) == "renderable range") {
            EXPECT_EQ(items[0]->displayItemType, 7);
            ASSERT_NE(items[0]->chartValueWithRange, nullptr);
            EXPECT_EQ(items[0]->chartValueWithRange->description(), "5.4 [4, 7] mmol/L");
            EXPECT_EQ(items[0]->medicalRecord, c.record);
        }
    }
}

TEST_F(QVMedicalRecordDisplayableTest, CodedValueRowsKeepTheirOrderTitleByConceptAndLogAbsentData) {
    // "sys" is the one code of the three with a concept. "dia" and "pulse" stay unresolved on
    // purpose of showing the default title and the absent-data case.
    R::seedConcept("lab-test-codes", "sys", "Systolic");
    XJDiagnosticTestResult::Fields f;
    f.category = "vital-signs";
    f.value = single(V::codedValueCollection({
        XJCodedValue::codedValueWithCodings({R::coding("lab-test-codes", "sys")}, V::quantity(120, "mm[Hg]")),
        XJCodedValue::codedValueWithCodings({}, V::quantity(1, "")),  // no codings: no row
        XJCodedValue::codedValueWithCodings({R::coding("lab-test-codes", "dia")}, V::quantity(80, "")),
        XJCodedValue::codedValueWithCodings({R::coding("lab-test-codes", "pulse")}, V::dataAbsent("Not measured")),
    }));
    // Created before the fetch, so that the message logged while the rows are built is caught.
    KQLogCapture log;
    auto d = QVMedicalRecordDisplayableForRecord(XJDiagnosticTestResult::make(R::recordFields(nullptr), f));
    // Four values give four rows, though not one each: the value without codings gives none and
    // the absent one gives two. The absent value is titled "Value" and not by its coding. An empty
    // unit leaves "80" with no trailing space. The order of the collection is kept even though
    // titles are looked up asynchronously.
    EXPECT_EQ(details(d->record()), (std::vector<Row>{
                                        {"Systolic", "120 mm[Hg]"},
                                        {XJDiagnosticTestResultDefaultDisplayString(), "80"},
                                        {"Value", "Not Recorded"},
                                        {"Reason Not Recorded", "Not measured"},
                                    }));
    EXPECT_EQ(log.count("Encountered unexpected data absent reason in coded value collection."), 1u);
}

TEST_F(QVMedicalRecordDisplayableTest, ResultRowsStillCompleteOnceWhenCodingTasksFail) {
    XJDiagnosticTestResult::Fields f;
    f.value = single(V::string("Positive"));
    f.statusCodingTasks = {task("active")};
    f.comments = "Repeat";
    auto record = XJDiagnosticTestResult::make(R::recordFields(nullptr), f);
    // The status row is lost with the failed tasks, while the value before it and the comments
    // after it remain.
    R::failNextCodingTasks(KQError::make(XJHealthRecordsErrorDomain, XJHealthRecordsErrorNotFound));
    EXPECT_EQ(details(record), (std::vector<Row>{{"Value", "Positive"},
                                                 {"Comments", "Repeat"}}));
}

TEST_F(QVMedicalRecordDisplayableTest, ReportConditionProcedureAndVaccinationRows) {
    XJDiagnosticTestReport::Fields report;
    report.statusTasks = {task("active")};
    report.panelName = "Lipid panel";
    report.effectiveStartDate = R::day(2021, 1, 1);

    // An onset can be an interval, a date or a text. The interval has to be marked by its value
    // type; its two dates may each be null.
    auto interval = [](XJMedicalDateRef start, XJMedicalDateRef end) {
        XJMedicalRecordValue v;
        v.valueType = XJMedicalRecordValueTypeDateInterval;
        v.intervalStartDate = std::move(start);
        v.intervalEndDate = std::move(end);
        return v;
    };
    XJConditionRecord::Fields onsetRange;
    onsetRange.clinicalStatusCodingTasks = {task("active")};
    onsetRange.onset = interval(R::day(2018, 1, 1), R::day(2018, 3, 1));
    XJMedicalRecordValue healed;
    healed.date = R::day(2019, 5, 5);
    onsetRange.abatement = healed;
    onsetRange.asserter = "Dr. Ames";
    XJConditionRecord::Fields onsetEmpty;
    // An interval with neither date is expected to give no onset row, and as nothing else is set,
    // the record ends up with no detail rows.
    onsetEmpty.onset = interval(nullptr, nullptr);
    XJMedicalRecordValue onsetText;
    // A text onset is shown as it stands, under "Observed" and not under "Started".
    onsetText.text = "Childhood";
    XJConditionRecord::Fields observed;
    observed.onset = onsetText;

    XJProcedureRecord::Fields procedure;
    procedure.notPerformed = true;
    procedure.executionStartDate = R::day(2020, 7, 1);
    // The list is present but empty, which still gives a "Performed By" row with an empty text, as
    // it does for test results.
    procedure.performers = std::vector<std::string>{};
    procedure.reasonsNotPerformedCodingsTasks = {task("healed")};

    XJVaccinationRecord::Fields vaccination;
    vaccination.notGiven = true;
    vaccination.administrationDate = R::day(2021, 9, 9);
    vaccination.performer = "Nurse Kim";

    const std::string started = "Started";
    struct Case {
        const char* name;
        XJMedicalRecordRef record;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"report", XJDiagnosticTestReport::make(R::recordFields(nullptr), report),
         {{"Status", "Active"},
          {"Test Panel", "Lipid panel"},
          {"Collected", "Jan 1, 2021"}}},
        {"condition with an onset interval", XJConditionRecord::make(R::recordFields(nullptr), onsetRange),
         {{"Status", "Active"},
          {started, "Jan 1, 2018 \u2013 Mar 1, 2018"},
          {"Alleviated", "May 5, 2019"},
          {"Reported By", "Dr. Ames"}}},
        {"condition with an empty onset interval", XJConditionRecord::make(R::recordFields(nullptr), onsetEmpty), {}},
        {"condition with an observed onset", XJConditionRecord::make(R::recordFields(nullptr), observed),
         {{"Observed", "Childhood"}}},
        {"procedure not performed", XJProcedureRecord::make(R::recordFields(nullptr), procedure),
         {{"Not Performed", "Not Performed"},
          {"Date Performed", "Jul 1, 2020"},
          {"Reason Not Performed", "Healed"},
          {"Performed By", ""}}},
        {"vaccination not given", XJVaccinationRecord::make(R::recordFields(nullptr), vaccination),
         {{"Not Administered", "Sep 9, 2021"},
          {"Not Given", "Yes"},
          {"Clinician", "Nurse Kim"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(details(c.record), c.rows);
    }
    // Cases 4 and 5 are the two negated records, picked by position in the table. The flag also
    // decides the title of the meaningful date, so a list does not present the date as one on
    // which something was done.
    EXPECT_EQ(QVMedicalRecordDisplayableForRecord(cases[4].record)->meaningfulDateTitle(), "Not Performed");
    EXPECT_EQ(QVMedicalRecordDisplayableForRecord(cases[5].record)->meaningfulDateTitle(),
              "Not Administered");
}

TEST_F(QVMedicalRecordDisplayableTest, AllergyRowsAndOneGroupPerReaction) {
    R::seedConcept("clinical-terms", "hives", "Hives");
    R::seedConcept("clinical-terms", "wheeze", "Wheezing");
    R::seedConcept("allergy-severity", "severe", "Severe");
    XJAllergyRecord::Fields f;
    f.criticalityCodingTasks = {task("active")};
    f.recordedDate = R::day(2015, 2, 2);
    XJAllergyReaction known;
    // Each inner list holds the codings of one manifestation, so this reaction has two
    // manifestations with one coding each, not one manifestation with two codings.
    known.manifestionCodings = {{R::coding("clinical-terms", "hives")}, {R::coding("clinical-terms", "wheeze")}};
    known.severityCoding = R::coding("allergy-severity", "severe");
    known.onsetDate = R::day(2016, 3, 3);
    XJAllergyReaction unknown;
    // This code has no concept, and the reaction has neither severity nor onset date, so it
    // exercises the replacement text of every row in its group.
    unknown.manifestionCodings = {{R::coding("clinical-terms", "other")}};
    f.reactions = {known, unknown};
    auto record = XJAllergyRecord::make(R::recordFields(nullptr), f);

    // The detail rows hold the record's own fields; the reactions come through the structured
    // groups alone.
    EXPECT_EQ(details(record), (std::vector<Row>{{"Clinical Risk", "Active"},
                                                 {"Documented", "Feb 2, 2015"}}));

    auto severities = QVAllergyRecordDisplayItemAdditions::severityTasksFromReactions(f.reactions);
    // The second reaction has no severity coding and adds no task, so there is one severity for
    // two reactions. A severity therefore cannot be matched to its reaction by position in this
    // result.
    EXPECT_EQ(severities.size(), 1u);
    // One task per manifestation, grouped by reaction: the first reaction has two.
    EXPECT_EQ(QVAllergyRecordDisplayItemAdditions::manifestationTasksFromReactions(f.reactions).at(0).size(), 2u);

    auto d = QVMedicalRecordDisplayableForRecord(record);
    auto groups = fetch<std::optional<std::vector<QVMedicalRecordDisplayItems>>>(
        [&](auto done) { d->fetchStructuredFieldItemsWithHealthRecordsStore(store, done); }, KQQueue::global());
    ASSERT_TRUE(groups);
    std::vector<std::vector<Row>> got;
    for (const auto& g : *groups) got.push_back(rowsOf(g));
    // A group always has its three rows, since missing parts are replaced by texts such as
    // "Unknown Severity" and not left out. The two manifestations share one row, joined by two
    // newlines. The onset date is part of the third row's title, and its text stays empty.
    EXPECT_EQ(got, (std::vector<std::vector<Row>>{
                       {{"Reaction", "Hives\n\nWheezing"},
                        {"Severity", "Severe"},
                        {"Observed, Mar 3, 2016", ""}},
                       {{"Reaction", "Unknown Reaction"},
                        {"Severity", "Unknown Severity"},
                        {"No Date", ""}},
                   }));
    EXPECT_TRUE((*groups)[1][0]->extraTopPadding);

    auto none = QVMedicalRecordDisplayableForRecord(XJAllergyRecord::make(R::recordFields(nullptr), {}));
    auto empty = fetch<std::optional<std::vector<QVMedicalRecordDisplayItems>>>(
        [&](auto done) { none->fetchStructuredFieldItemsWithHealthRecordsStore(store, done); }, KQQueue::global());
    // The value is present but empty, so code that takes a present value to mean that there are
    // groups to show has to check for emptiness too.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

}  // namespace
