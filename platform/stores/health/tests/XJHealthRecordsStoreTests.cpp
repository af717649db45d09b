// The health-records store's record half: codings resolved over the seeded
// code table, raw source texts, clinical dates and the record sample types.

#include <gtest/gtest.h>

#include "platform/intl/KQIntlTesting.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJInspectableValue.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSensitiveLogItem.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

// Checks the health-records store and what surrounds it: concept lookup, raw source texts,
// clinical dates, sample types, record queries and observers, log redaction, value parsing and CDA
// documents. Most store tests follow one path: seed state through the testing helpers, issue a
// request whose callback writes to locals, call runUntilIdle, then compare. Seeding or arming a
// failure has to come before the request it is meant for. Callbacks also count their calls, so a
// missing or repeated answer fails as well as a wrong one. Value parsing and log redaction work
// without that wait.
class XJHealthRecordsStoreTest : public KQTestEnvironment {
protected:
    // The base environment is set up before the store is made and the code table filled. Code "1"
    // is seeded in two systems with different names, so the concept that comes back tells which
    // system was used.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        records = XJHealthRecordsStore::initWithHealthStore(XJHealthStore::init());
        T::seedConcept("lab", "1", "Glucose");
        T::seedConcept("clinical", "1", "Sugar");
        T::seedConcept("drug", "7", "Aspirin");
    }
    std::shared_ptr<XJHealthRecordsStore> records;
};

// An unresolvable coding is skipped rather than ending the search. With "lab" preferred, lab 2 is
// not in the table, so the lookup goes on to drug 7 and answers "Aspirin". With no preference, x 9
// is passed over and clinical 1 wins over the later lab 1.
TEST_F(XJHealthRecordsStoreTest, TheConceptOfCodingsPrefersTheGivenSystemsThenTheFirstResolvableCoding) {
    struct Case {
        const char* name;
        std::vector<XJMedicalCodingRef> codings;
        std::vector<std::string> preferred;
        const char* expected;  // nullptr: no concept
    };
    const Case cases[] = {
        {"preferred system wins over order", {T::coding("clinical", "1"), T::coding("lab", "1")}, {"lab"}, "Glucose"},
        {"no preferred: first resolvable", {T::coding("x", "9"), T::coding("clinical", "1"), T::coding("lab", "1")}, {}, "Sugar"},
        {"preferred system unresolvable: falls back", {T::coding("lab", "2"), T::coding("drug", "7")}, {"lab"}, "Aspirin"},
        {"nothing resolves", {T::coding("x", "9")}, {"lab"}, nullptr},
        {"no codings", {}, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // Recorded inside the completion, since the current queue has to be read while the
        // callback runs.
        bool onQueue = false;
        XJMedicalConceptRef resolved;
        KQErrorRef error;
        records->conceptForCodingsPreferredSystemsCompletion(XJMedicalCodingCollection::collectionWithCodings(c.codings),
                                                             c.preferred, [&](XJMedicalConceptRef found, KQErrorRef e) {
                                                                 ++calls;
                                                                 onQueue = KQQueue::current() == records->queue();
                                                                 resolved = found;
                                                                 error = e;
                                                             });
        EXPECT_EQ(calls, 0) << "answers later, not inside the call";
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onQueue);
        // Finding no concept is a normal answer: the error is null in the unresolved cases as
        // well, and the null concept alone says so.
        EXPECT_EQ(error, nullptr);
        if (c.expected) {
            ASSERT_NE(resolved, nullptr);
            EXPECT_EQ(resolved->displayString(), c.expected);
        } else {
            EXPECT_EQ(resolved, nullptr);
        }
    }
}

// Two tasks with equal codings still get an entry each, because the key is the task object and not
// its content. Of four tasks, three resolve, and the fourth is left out of the map instead of
// being mapped to null. A caller has to look a task up with the same object it passed in.
TEST_F(XJHealthRecordsStoreTest, CodingTasksAreKeyedByIdentityAndUnresolvableTasksAreAbsent) {
    auto glucose = T::task({T::coding("lab", "1")});
    auto sameCodings = T::task({T::coding("lab", "1")});
    // Lab comes first in the codings but clinical is preferred, so this task gives "Sugar" where
    // coding order alone would give "Glucose".
    auto preferring = T::task({T::coding("lab", "1"), T::coding("clinical", "1")}, {"clinical"});
    auto unknown = T::task({T::coding("x", "9")});
    int calls = 0;
    XJHealthRecordsStore::CodingTaskResults results;
    records->performCodingTasksCompletion({glucose, sameCodings, preferring, unknown},
                                          [&](XJHealthRecordsStore::CodingTaskResults r, KQErrorRef error) {
                                              ++calls;
                                              EXPECT_EQ(error, nullptr);
                                              EXPECT_EQ(KQQueue::current(), records->queue());
                                              results = std::move(r);
                                          });
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    // The at() calls below throw on a missing key, so the size is settled first.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results.at(glucose)->medicalConcept()->displayString(), "Glucose");
    EXPECT_EQ(results.at(sameCodings)->medicalConcept()->displayString(), "Glucose");
    EXPECT_EQ(results.at(preferring)->medicalConcept()->displayString(), "Sugar");
    EXPECT_EQ(results.count(unknown), 0u);
}

TEST_F(XJHealthRecordsStoreTest, AFailedCodingTaskRequestAnswersOnceWithTheErrorAndNoResults) {
    // Armed before the request, and used up by it: the second request below resolves normally
    // against the same code table.
    T::failNextCodingTasks(KQError::make("com.kq.test", 5));
    int calls = 0;
    records->performCodingTasksCompletion({T::task({T::coding("lab", "1")})},
                                          [&](XJHealthRecordsStore::CodingTaskResults r, KQErrorRef error) {
                                              ++calls;
                                              // On failure the results are an empty map, so a
                                              // caller tells failure from "nothing resolved" by
                                              // the error.
                                              EXPECT_TRUE(r.empty());
                                              ASSERT_NE(error, nullptr);
                                              EXPECT_EQ(error->code(), 5);
                                          });
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    // Only the next request fails.
    XJHealthRecordsStore::CodingTaskResults later;
    records->performCodingTasksCompletion({T::task({T::coding("lab", "1")})},
                                          [&](XJHealthRecordsStore::CodingTaskResults r, KQErrorRef) { later = r; });
    runUntilIdle();
    EXPECT_EQ(later.size(), 1u);
}

// Two records made from identical fields still have different UUIDs, and the raw text is stored by
// UUID. Seeding one therefore leaves the other without a text, which is answered with no string
// plus a not-found error, unlike a concept lookup that finds nothing.
TEST_F(XJHealthRecordsStoreTest, TheRawSourceTextIsSeededPerRecordAndItsAbsenceIsAnError) {
    XJMedicalRecord::RecordFields fields;
    fields.modifiedDate = KQDate::dateWithTimeIntervalSince1970(1000);
    auto seeded = XJUnknownRecord::make(fields, {});
    auto other = XJUnknownRecord::make(fields, {});
    T::seedRawSourceString(seeded->UUID(), "{\"resourceType\":\"Basic\"}");
    std::optional<std::string> text, none;
    KQErrorRef error;
    int calls = 0;
    records->fetchRawSourceStringForHealthRecordCompletion(seeded, [&](std::optional<std::string> t, KQErrorRef) { ++calls; text = t; });
    records->fetchRawSourceStringForHealthRecordCompletion(other, [&](std::optional<std::string> t, KQErrorRef e) { ++calls; none = t; error = e; });
    runUntilIdle();
    // Both requests were pending together, so the shared counter reaches 2 when each completion
    // has run once.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(text, "{\"resourceType\":\"Basic\"}");
    EXPECT_FALSE(none);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), XJHealthRecordsErrorDomain);
    EXPECT_EQ(error->code(), XJHealthRecordsErrorNotFound);
}

TEST_F(XJHealthRecordsStoreTest, MedicalDatesShowTheirOwnFormInUTCWithFormZeroAsDays) {
    // 23:30 UTC: a zone east of UTC would show the next day. Written as a person reads dates, in the locale's form.
    KQIntlTesting::setSystemTimeZoneName("Asia/Tokyo");
    // 1700000000 % 86400 is 80000, so the subtraction gives 1699920000, midnight UTC on 14
    // November 2023. Adding 84600 seconds makes it 23:30, which is already 08:30 on the 15th in
    // Tokyo.
    const KQDate lateEvening = KQDate::dateWithTimeIntervalSince1970(1700000000 - 1700000000 % 86400 + 84600);
    struct Case {
        int64_t form;
        const char* text;
    };
    // Forms 0 and 1 give the same day text, 2 drops the day, 3 leaves the year and 4 adds the
    // time. The escape before "PM" is a narrow no-break space; an ordinary space there would not
    // compare equal.
    const Case cases[] = {{0, "Nov 14, 2023"}, {1, "Nov 14, 2023"}, {2, "Nov 2023"}, {3, "2023"}, {4, "Nov 14, 2023, 11:30\u202fPM"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(XJMedicalDate::medicalDateWithDateForUTCForm(lateEvening, c.form)->displayString(), c.text);
    }
}

// The modified date is set to 5 seconds after 1970, far from the clinical date, so a mix-up of the
// two cannot pass unnoticed. A record with a clinical date uses it for both sort date and start
// date.
TEST_F(XJHealthRecordsStoreTest, RecordsSortByTheirClinicalDateOrTheModifiedDateWhenDateLess) {
    XJMedicalRecord::RecordFields dated;
    dated.modifiedDate = KQDate::dateWithTimeIntervalSince1970(5);
    dated.sortDate = {"onsetDate", T::day(2020, 3, 1)};
    auto condition = XJConditionRecord::make(dated, {});
    EXPECT_EQ(condition->valueForKey(XJMedicalRecordSortDateKeyPath).dateValue(), T::day(2020, 3, 1)->dateForUTC());
    EXPECT_EQ(condition->startDate(), T::day(2020, 3, 1)->dateForUTC());
    EXPECT_EQ(condition->sampleType(), XJClinicalType::conditionRecordType());

    XJMedicalRecord::RecordFields dateLess;
    dateLess.modifiedDate = KQDate::dateWithTimeIntervalSince1970(5);
    auto unknown = XJUnknownRecord::make(dateLess, {});
    // Without a clinical date the sort date names the modified date's key path, so the record
    // still has a value to sort by.
    EXPECT_EQ(unknown->sortDate().keyPath, XJMedicalRecordModifiedDateKeyPath);
    EXPECT_EQ(unknown->valueForKey(XJMedicalRecordSortDateKeyPath).dateValue(), dateLess.modifiedDate);
}

// Looking a type up by its identifier has to lead back to the type itself, which works only while
// the identifiers are distinct; the set of ten confirms that. The order of the list is also fixed
// at its ends: medication orders first, unknown records last.
TEST_F(XJHealthRecordsStoreTest, TheClinicalTypesAreTenDistinctSampleTypesFoundByIdentifier) {
    const auto types = XJClinicalType::allTypes();
    ASSERT_EQ(types.size(), 10u);
    std::set<std::string> identifiers;
    for (const auto& type : types) {
        ASSERT_NE(type, nullptr);
        EXPECT_TRUE(type->isSampleType());
        EXPECT_TRUE(type->isClinicalType());
        EXPECT_EQ(XJObjectType::typeForIdentifier(type->identifier()), type);
        identifiers.insert(type->identifier());
    }
    EXPECT_EQ(identifiers.size(), 10u);
    EXPECT_EQ(types.front(), XJClinicalType::medicationOrderType());
    EXPECT_EQ(types.back(), XJClinicalType::unknownRecordType());
    EXPECT_EQ(XJClinicalType::allergyRecordType()->xj_localizedName(), "Allergies");
}

}  // namespace

namespace {

// Runs queries against records placed directly in the health store. The store member is created
// along with the fixture object, before SetUp runs.
class XJHealthRecordQueryTest : public KQTestEnvironment {
protected:
    // Runs one query to completion and returns its samples, oldest sort date first. It also checks
    // that the handler ran exactly once and without an error, so each test using it gets those
    // checks. An absent result list gives an empty vector.
    std::vector<XJSampleRef> run(const XJObjectTypeRef& type, KQOptionalPredicate predicate) {
        std::vector<XJSampleRef> found;
        int calls = 0;
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, std::move(predicate), XJObjectQueryNoLimit, {{XJMedicalRecordSortDateKeyPath, true}},
            [&](const auto&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef error) {
                ++calls;
                EXPECT_EQ(error, nullptr);
                if (results) found = *results;
            });
        store->executeQuery(query);
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        return found;
    }
    // Reduces samples to UUIDs so that one comparison covers both which records were found and
    // their order.
    static std::vector<KQUUID> ids(const std::vector<XJSampleRef>& samples) {
        std::vector<KQUUID> out;
        for (const auto& s : samples) out.push_back(s->UUID());
        return out;
    }
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
};

// The end of a sort-date window is excluded: 10 to 12 May finds the 10th and 11th, and 12 to 20
// May finds the 12th and 14th. A record on the shared day thus lands in one of two adjoining
// windows, not in both. The type narrows the result further: the condition on 11 May is missing
// from the first window because that query asks for test results.
TEST_F(XJHealthRecordQueryTest, RecordPredicatesSelectByCategoryHalfOpenSortDateWindowAccountAndUUIDs) {
    const KQUUID account = KQUUID::random();
    // Makes a test result dated on the given day of May 2024; leaving out the last argument gives
    // a record without the account.
    auto result = [&](const char* category, int day, std::optional<KQUUID> from = std::nullopt) {
        XJDiagnosticTestResult::Fields fields;
        fields.category = category;
        return XJDiagnosticTestResult::make(T::recordFields(T::day(2024, 5, day), "issueDate", from), fields);
    };
    auto lab10 = result("laboratory", 10, account);
    auto vital11 = result("vital-signs", 11);
    auto lab12 = result("laboratory", 12);  // on the day two windows share
    // Its empty category matches neither category predicate, while the window, account and UUID
    // predicates still find it.
    auto other14 = result("", 14, account);
    auto condition = XJConditionRecord::make(T::recordFields(T::day(2024, 5, 11), "onsetDate", account), {});
    // Added out of date order, so the expected lists hold only if the query sorts.
    XJHealthStoreTesting::addObjects({other14, lab12, vital11, lab10, condition});
    const auto results = XJClinicalType::diagnosticTestResultType();

    struct Case {
        const char* name;
        XJObjectTypeRef type;
        KQOptionalPredicate predicate;
        std::vector<KQUUID> expected;  // in sort-date order
    };
    // The UUID case names the record of the 14th before that of the 11th and expects the reverse:
    // the predicate selects, and the sort descriptor alone decides the order.
    const Case cases[] = {
        {"laboratory", results, XJQuery::predicateForDiagnosticTestResultCategory("laboratory"), {lab10->UUID(), lab12->UUID()}},
        {"vital signs", results, XJQuery::predicateForDiagnosticTestResultCategory("vital-signs"), {vital11->UUID()}},
        {"window before the shared day", results,
         XJQuery::predicateForRecordsWithSortDateFromStartDateComponentsEndDateComponents({2024, 5, 10}, {2024, 5, 12}),
         {lab10->UUID(), vital11->UUID()}},
        {"window from the shared day", results,
         XJQuery::predicateForRecordsWithSortDateFromStartDateComponentsEndDateComponents({2024, 5, 12}, {2024, 5, 20}),
         {lab12->UUID(), other14->UUID()}},
        {"account", results, XJQuery::predicateForRecordsFromClinicalAccountIdentifier(account), {lab10->UUID(), other14->UUID()}},
        {"account, other type", XJClinicalType::conditionRecordType(),
         XJQuery::predicateForRecordsFromClinicalAccountIdentifier(account), {condition->UUID()}},
        {"UUIDs", results, XJQuery::predicateForObjectsWithUUIDs({other14->UUID(), vital11->UUID()}),
         {vital11->UUID(), other14->UUID()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(run(c.type, c.predicate)), c.expected);
    }
}

// Neither unknown record has a clinical date, so their modified dates decide the order, and the
// one set to 1500000000 has to come first.
TEST_F(XJHealthRecordQueryTest, RecordsAreCountedPerTypeAndSortedByTheModifiedDateWhenDateLess) {
    auto unknownOld = XJUnknownRecord::make(T::recordFields(nullptr), {});
    auto fields = T::recordFields(nullptr);
    fields.modifiedDate = KQDate::dateWithTimeIntervalSince1970(1500000000);
    auto unknownOlder = XJUnknownRecord::make(fields, {});
    auto allergy = XJAllergyRecord::make(T::recordFields(T::day(2001, 1, 1), "onsetDate"), {});
    XJHealthStoreTesting::addObjects({unknownOld, allergy, unknownOlder});

    EXPECT_EQ(ids(run(XJClinicalType::unknownRecordType(), std::nullopt)), (std::vector<KQUUID>{unknownOlder->UUID(), unknownOld->UUID()}));

    std::map<std::string, int64_t> counts;
    int calls = 0;
    std::vector<XJObjectTypeRef> types;
    for (const auto& type : XJClinicalType::allTypes()) types.push_back(type);
    store->executeQuery(XJSampleCountQuery::initWithSampleTypesPredicateCompletion(types, std::nullopt, [&](const auto&, auto found, KQErrorRef) {
        ++calls;
        if (found) counts = *found;
    }));
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    // Checked before the lookups below, because operator[] on a map inserts a zero for a missing
    // key. Ten entries here prove that types without records are reported with 0 rather than left
    // out.
    EXPECT_EQ(counts.size(), 10u);
    EXPECT_EQ(counts[XJClinicalType::unknownRecordType()->identifier()], 2);
    EXPECT_EQ(counts[XJClinicalType::allergyRecordType()->identifier()], 1);
    EXPECT_EQ(counts[XJClinicalType::medicationOrderType()->identifier()], 0);
}

// The handler appends to its lists, so comparing with a single UUID also rules out a repeated
// notification. The procedure observer is registered before both changes and must stay at zero
// calls through the addition and the removal.
TEST_F(XJHealthRecordQueryTest, AddedAndRemovedRecordsReachTheObserversOfTheirTypeOnly) {
    std::vector<KQUUID> addedToConditions, removedFromConditions;
    int procedureCalls = 0;
    store->addObserverForTypeHandler(XJClinicalType::conditionRecordType(),
                                     [&](const XJObjectTypeRef&, const std::vector<XJSampleRef>& added, const std::vector<KQUUID>& removed) {
                                         for (const auto& s : added) addedToConditions.push_back(s->UUID());
                                         // Removals arrive as UUIDs, not as samples, so an
                                         // observer that needs more than the identity has to have
                                         // kept it.
                                         removedFromConditions.insert(removedFromConditions.end(), removed.begin(), removed.end());
                                     });
    store->addObserverForTypeHandler(XJClinicalType::procedureRecordType(),
                                     [&](const XJObjectTypeRef&, const std::vector<XJSampleRef>&, const std::vector<KQUUID>&) { ++procedureCalls; });
    auto condition = XJConditionRecord::make(T::recordFields(T::day(2022, 2, 2), "onsetDate"), {});
    XJHealthStoreTesting::addObjects({condition});
    runUntilIdle();
    EXPECT_EQ(addedToConditions, std::vector<KQUUID>{condition->UUID()});

    bool deleted = false;
    store->deleteObjectOptionsWithCompletion(condition, 0, [&](bool ok, KQErrorRef) { deleted = ok; });
    runUntilIdle();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(removedFromConditions, std::vector<KQUUID>{condition->UUID()});
    EXPECT_EQ(procedureCalls, 0);
}

}  // namespace

namespace {

// The item itself decides on redaction, so marking it public in the format string does not reveal
// it. A plain string marked public in the same line still appears: "boom" is readable next to two
// "<private>" parts. With private logging on, both items show their content.
TEST(XJSensitiveLogItemTest, RecordsAndTextsAreRedactedEvenUnderPublicUnlessPrivateLoggingIsOn) {
    auto record = XJUnknownRecord::make(XJHealthRecordsStoreTesting::recordFields(nullptr), {});
    auto item = XJSensitiveLogItem::itemWithObject(record);
    auto path = XJSensitiveLogItem::itemWithText("[0, 3]");
    KQLogCapture capture;
    // The setting is process-wide, so its earlier value is kept and put back before the
    // assertions; a failed ASSERT returns early and would otherwise leave it on for later tests.
    const bool wasOn = KQLogIsPrivateLoggingEnabled();
    KQLogSetPrivateLoggingEnabled(false);
    KQLogError(XJLogHealthRecords(), "record %{public}@ at %@ failed: %{public}@", item, path, std::string("boom"));
    KQLogSetPrivateLoggingEnabled(true);
    KQLogError(XJLogHealthRecords(), "record %{public}@ at %{public}@", item, path);
    KQLogSetPrivateLoggingEnabled(wasOn);

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].publicText, "record <private> at <private> failed: boom");
    EXPECT_EQ(lines[1].publicText, "record " + record->description() + " at [0, 3]");
}

}  // namespace

namespace {

// The callback runs inside the call, so no test environment or wait is needed. Renderable content
// takes a quantity together with a range: 5.5 with 4.0 to 7.0 has it, and so does 5.5 with a lower
// limit alone, but 5.5 without a range and a text with a range do not.
TEST(XJInspectableValueCollectionTest, ParsesCallBackBeforeReturningWithRangeTextUnitAndAbsence) {
    using V = XJInspectableValue;
    struct Case {
        const char* name;
        XJInspectableValueRef value;
        std::vector<XJMedicalReferenceRange> ranges;
        bool renderable;
        std::string text;
        std::optional<std::string> unit;
        bool absent;
    };
    // An empty unit is reported as no unit rather than an empty string. A missing value gives
    // empty text but is not flagged absent; that flag is for values that carry a reason, such as
    // "Refused".
    const Case cases[] = {
        {"quantity in a range", V::quantity(5.5, "mmol/L"), {{4.0, 7.0}}, true, "5.5", "mmol/L", false},
        {"quantity with a lower limit only", V::quantity(5.5, "mmol/L"), {{4.0, std::nullopt}}, true, "5.5", "mmol/L", false},
        {"quantity without a range", V::quantity(5.5, ""), {}, false, "5.5", std::nullopt, false},
        {"text", V::string("Negative"), {{1.0, 2.0}}, false, "Negative", std::nullopt, false},
        {"absent", V::dataAbsent("Refused"), {}, false, "Refused", std::nullopt, true},
        {"no value", nullptr, {}, false, "", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        XJInspectableValueCollection::parseValueCollection(
            XJInspectableValueCollection::inspectableValueCollectionSingleWithValue(c.value), c.ranges, nullptr,
            [&](XJInspectableValueInRangeRef inRange, std::string text, std::optional<std::string> unit, bool absent) {
                ++calls;
                // The range object may be null, so it is tested before being asked for content;
                // null counts as not renderable.
                EXPECT_EQ(inRange && inRange->hasRenderableContent(), c.renderable);
                EXPECT_EQ(text, c.text);
                EXPECT_EQ(unit, c.unit);
                EXPECT_EQ(absent, c.absent);
            });
        EXPECT_EQ(calls, 1);  // already called back
    }
}

}  // namespace

namespace {

KQData dataOf(const std::string& text) { return KQData(text.begin(), text.end()); }

// Read in binary mode so the bytes stay as they are on disk, which the comparison with the stored
// document data relies on. A file that cannot be opened gives empty data.
KQData fixture(const char* name) {
    std::ifstream in(std::string(XJ_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return KQData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the samples the same fixed start and end dates and no metadata, so the outcome depends on
// the data alone. The error pointer may be left out when a test looks only at the sample.
XJCDADocumentSampleRef makeDocument(const KQData& data, KQErrorRef* error = nullptr) {
    return XJCDADocumentSample::CDADocumentSampleWithDataStartDateEndDateMetadata(data, KQDate(100), KQDate(200), {}, error);
}

class XJCDADocumentTest : public KQTestEnvironment {};

TEST_F(XJCDADocumentTest, AFixtureGivesItsSummaryFields) {
    KQErrorRef error;
    auto sample = makeDocument(fixture("cda-summary.xml"), &error);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(error, nullptr);
    ASSERT_NE(sample->document(), nullptr);
    EXPECT_EQ(sample->document()->title(), "Continuity of Care Summary");
    EXPECT_EQ(sample->document()->patientName(), "Mira J. Tolland");
    EXPECT_EQ(sample->document()->authorName(), "Owen Brask");
    EXPECT_EQ(sample->document()->custodianName(), "Harbour Valley Clinic");
    // The sample keeps the source bytes unchanged beside the fields parsed from them.
    EXPECT_EQ(sample->document()->documentData(), fixture("cda-summary.xml"));
    EXPECT_EQ(sample->sampleType(), XJDocumentType::documentTypeForIdentifier(XJDocumentTypeIdentifierCDA));
}

// Name parts the document leaves empty add no space to what a document row shows.
TEST_F(XJCDADocumentTest, NamesJoinOnlyTheirPartsThatHaveText) {
    // Wraps a name fragment in the smallest document the tests need; it has no title and is still
    // accepted. A refused document gives "(none)", so the failure reads as a wrong name instead of
    // a null dereference.
    auto patient = [](const std::string& name) {
        auto sample = makeDocument(dataOf("<ClinicalDocument xmlns=\"urn:hl7-org:v3\"><recordTarget><patientRole><patient>"
                                          "<name>" + name + "</name></patient></patientRole></recordTarget></ClinicalDocument>"));
        return sample ? sample->document()->patientName() : std::string("(none)");
    };
    EXPECT_EQ(patient("<given>Ada</given><given></given><family>Zed</family>"), "Ada Zed");
    // White space alone counts as empty, so the first given name adds nothing and no leading space
    // appears.
    EXPECT_EQ(patient("<given> </given><given>Ada</given><family/>"), "Ada");
    EXPECT_EQ(patient("<given/><family>Zed</family><family>Ott</family>"), "Zed Ott");
    // Loose text between the elements belongs to the name as well, with runs of white space
    // reduced to one space and the end trimmed.
    EXPECT_EQ(patient("<prefix>Dr</prefix> Ada  Zed "), "Dr Ada Zed");
}

// Different kinds of bad input share one domain and code, so a caller can tell that validation
// failed but not why. In each case the sample is null and the error is set.
TEST_F(XJCDADocumentTest, BadDataGivesTheValidationErrorAndNoSample) {
    // The title refers to an entity x that the document does not define itself; the entity cases
    // put a DOCTYPE that declares it in front.
    const std::string root = "<ClinicalDocument xmlns=\"urn:hl7-org:v3\"><title>&x;</title></ClinicalDocument>";
    KQData oversized = dataOf("<ClinicalDocument xmlns=\"urn:hl7-org:v3\"><title>");
    oversized.resize(XJCDADocumentMaximumSize + 1, ' ');
    struct Case {
        const char* name;
        KQData data;
    };
    // The internal entity would expand to just 60 characters, six times ten, so its refusal does
    // not depend on a large expansion. The external DTD case has an otherwise plain root in the
    // right namespace, which leaves the DOCTYPE as the reason.
    const Case cases[] = {
        {"empty", {}},
        {"truncated", dataOf("<ClinicalDocument xmlns=\"urn:hl7-org:v3\"><title>Cut")},
        {"not XML", dataOf("%PDF-1.4 binary")},
        {"internal entities", dataOf("<!DOCTYPE ClinicalDocument [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY x \"&a;&a;&a;&a;&a;&a;\">]>" + root)},
        {"external entity", dataOf("<!DOCTYPE ClinicalDocument [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + root)},
        {"external DTD", dataOf("<!DOCTYPE ClinicalDocument SYSTEM \"http://example.invalid/cda.dtd\">"
                                "<ClinicalDocument xmlns=\"urn:hl7-org:v3\"/>")},
        {"other namespace", fixture("cda-not-clinical.xml")},
        {"over the size cap", oversized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQErrorRef error;
        EXPECT_EQ(makeDocument(c.data, &error), nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain(), XJHealthRecordsErrorDomain);
        EXPECT_EQ(error->code(), XJHealthRecordsErrorValidation);
    }
}

// Documents come in batches of at most 50, so 120 give 50, 50 and 20, none marked done, followed
// by an empty batch that is. A handler must wait for the done flag and not take a short batch as
// the end.
TEST_F(XJCDADocumentTest, QueriesAnswerInBatchesThenADoneCallWithAnEmptyBatchOnTheStoreQueue) {
    std::vector<XJObjectRef> documents;
    std::vector<KQUUID> uuids;
    // The same bytes are parsed each time, yet every sample has its own UUID, which the UUID
    // queries below rely on.
    for (int i = 0; i < 120; ++i) {
        auto sample = makeDocument(fixture("cda-summary.xml"));
        documents.push_back(sample);
        uuids.push_back(sample->UUID());
    }
    XJHealthStoreTesting::addObjects(documents);
    auto store = XJHealthStore::init();
    const auto type = XJDocumentType::documentTypeForIdentifier(XJDocumentTypeIdentifierCDA);

    struct Call {
        // Keeps "no batch" apart from "a batch of zero": the first accompanies a failed query, the
        // second ends a successful one.
        std::optional<size_t> batch;
        bool done;
        bool withData;
    };
    std::set<std::string> labels;
    // Runs one query and returns a record of its handler calls in order. The handler refers to the
    // local list, so the queue is drained before the list is returned.
    auto run = [&](KQOptionalPredicate predicate, int64_t limit, bool includeData) {
        std::vector<Call> calls;
        store->executeQuery(XJDocumentQuery::initWithDocumentTypePredicateLimitSortDescriptorsIncludeDocumentDataResultsHandler(
            type, std::move(predicate), limit, {}, includeData, [&](const auto&, auto batch, bool done, KQErrorRef error) {
                EXPECT_EQ(error, nullptr);
                labels.insert(KQQueue::current() ? KQQueue::current()->label() : "(none)");
                Call call{batch ? std::optional<size_t>(batch->size()) : std::nullopt, done, false};
                if (batch && !batch->empty()) {
                    const auto& first = batch->front();
                    // Leaving the data out affects the bytes alone: the document object and its
                    // title are still expected in the batch.
                    call.withData = first->document() && first->document()->documentData().has_value();
                    EXPECT_EQ(first->document()->title(), "Continuity of Care Summary");
                }
                calls.push_back(call);
            }));
        runUntilIdle();
        return calls;
    };
    auto all = run(std::nullopt, XJObjectQueryNoLimit, false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].batch, 50u);
    EXPECT_EQ(all[1].batch, 50u);
    EXPECT_EQ(all[2].batch, 20u);
    EXPECT_FALSE(all[0].done || all[1].done || all[2].done);
    EXPECT_FALSE(all[0].withData);
    EXPECT_EQ(all[3].batch, 0u);
    EXPECT_TRUE(all[3].done);

    // Two matches fill one batch, and the done call still comes separately, making two calls.
    auto two = run(XJQuery::predicateForObjectsWithUUIDs({uuids[3], uuids[7]}), XJObjectQueryNoLimit, true);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].batch, 2u);
    EXPECT_TRUE(two[0].withData);
    EXPECT_TRUE(two[1].done);

    // With no match there is no batch to deliver first, so the done call is the only one and its
    // batch is empty, not absent.
    auto none = run(XJQuery::predicateForObjectsWithUUIDs({KQUUID::random()}), XJObjectQueryNoLimit, false);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].batch, 0u);
    EXPECT_TRUE(none[0].done);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(*labels.begin(), "com.kq.health.query");  // the store's query queue, for every call
}

// Failure ends the query in a single call that carries done, the error and no batch, so a handler
// has to check the batch before using it even when done is set.
TEST_F(XJCDADocumentTest, AFailedQueryAnswersOnceWithoutABatchAndWithTheError) {
    auto store = XJHealthStore::init();
    // Set before the query is executed, since it applies to the next query call on the store.
    XJHealthStoreTesting::failNext(XJStoreCall::Query, XJHealthStoreTesting::databaseInaccessibleError());
    int calls = 0;
    store->executeQuery(XJDocumentQuery::initWithDocumentTypePredicateLimitSortDescriptorsIncludeDocumentDataResultsHandler(
        XJDocumentType::documentTypeForIdentifier(XJDocumentTypeIdentifierCDA), std::nullopt, XJObjectQueryNoLimit, {}, false,
        [&](const auto&, auto batch, bool done, KQErrorRef error) {
            ++calls;
            EXPECT_FALSE(batch);
            EXPECT_TRUE(done);
            EXPECT_NE(error, nullptr);
        }));
    runUntilIdle();
    EXPECT_EQ(calls, 1);
}

// Stripping the data makes a separate sample and leaves the original with its bytes. The copy
// keeps the UUID, so it still stands for the same stored document and the full one can be queried
// by it.
TEST_F(XJCDADocumentTest, WithoutDataTheSampleKeepsItsUUIDAndSummary) {
    auto sample = makeDocument(fixture("cda-summary.xml"));
    auto bare = sample->sampleWithoutDocumentData();
    EXPECT_EQ(bare->UUID(), sample->UUID());
    EXPECT_EQ(bare->startDate(), sample->startDate());
    EXPECT_EQ(bare->document()->patientName(), "Mira J. Tolland");
    EXPECT_FALSE(bare->document()->documentData());
    EXPECT_TRUE(sample->document()->documentData());
}

}  // namespace
