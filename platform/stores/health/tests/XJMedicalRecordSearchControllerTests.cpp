// Record search: case-insensitive matches on the record texts, and a scripted
// answer (including failure) in place of the search.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJMedicalRecordSearchController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

// Puts clinical records into a store, searches them through the controller, and compares the UUIDs
// that come back. Records arrive in two ways: added directly through the testing hook, or ingested
// from a JSON document by way of a file descriptor. Where the UUID alone is not enough, the record
// is fetched from the store again by type and UUID to check its fields. The search, the query and
// the ingestion answer through completions, so the queue is drained before a result is read.
class XJMedicalRecordSearchControllerTest : public KQTestEnvironment {
protected:
    // The record goes into the store here, so a test can call this for the effect alone when it
    // needs a second record that must not match.
    XJMedicalRecordRef condition(const std::string& text, std::vector<XJMedicalCodingRef> codings = {}) {
        auto fields = T::recordFields(T::day(2024, 5, 2), "onsetDate");
        fields.fallbackDisplayString = text;
        fields.medicalRecordCodings = std::move(codings);
        auto record = XJConditionRecord::make(fields, {});
        XJHealthStoreTesting::addObjects({record});
        return std::dynamic_pointer_cast<const XJMedicalRecord>(record);
    }
    std::optional<std::vector<KQUUID>> search(const std::string& query) {
        // Preset to a list with one default UUID, which differs from both real outcomes: an empty
        // list means nothing matched, and nullopt means the search failed. A completion that did
        // not run would leave this value and be noticed.
        std::optional<std::vector<KQUUID>> answer{std::vector<KQUUID>{KQUUID()}};
        controller->searchMedicalRecordUUIDsWithQueryCompletion(query, [&](auto uuids) { answer = std::move(uuids); });
        runUntilIdle();
        return answer;
    }
    // The stored record of the type with the UUID.
    XJSampleRef stored(const XJSampleTypeRef& type, const KQUUID& uuid) {
        XJSampleRef found;
        store->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, XJQuery::predicateForObjectsWithUUIDs({uuid}), 0, {}, [&](const auto&, auto results, KQErrorRef) {
                // The results can be null as well as empty, so both are checked before taking the
                // first.
                if (results && !results->empty()) found = results->front();
            }));
        runUntilIdle();
        return found;
    }
    // Members are initialised in the order they are declared, and the controller is built from the
    // store, so the store has to stay above it.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<XJMedicalRecordSearchController> controller =
        XJMedicalRecordSearchController::initWithHealthStoreHealthRecordsStore(store, XJHealthRecordsStore::initWithHealthStore(store));
};

TEST_F(XJMedicalRecordSearchControllerTest, MatchesTextsIgnoringCaseOrAnswersAsScripted) {
    auto asthma = condition("Asthma, mild");
    condition("Hay fever");
    struct Case {
        const char* query;
        size_t found;
    };
    // The query "a" hits both records, through "Asthma" and through "Hay", while "MILD" matches
    // inside the text and in another case.
    for (const auto& c : {Case{"asth", 1}, Case{"MILD", 1}, Case{"a", 2}, Case{"none such", 0}}) {
        SCOPED_TRACE(c.query);
        auto found = search(c.query);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->size(), c.found);
    }
    EXPECT_EQ(search("asth"), std::vector<KQUUID>{asthma->UUID()});

    // From here the script replaces the search: the same query found a record just above, and now
    // the failure reaches the caller as nullopt.
    XJMedicalRecordSearchTesting::scriptAnswer(std::nullopt);
    EXPECT_EQ(search("asth"), std::nullopt);
}

TEST_F(XJMedicalRecordSearchControllerTest, RecordsAreFoundByTheirTitleAndTheConceptNamesOfTheirCodings) {
    // The title is the best concept; each coding's concept and the provider's own text count too.
    auto coded = condition("Fallback words",
                           {T::coding("clinical-terms", "195967001", "Asthma (disorder)"), T::coding("local", "A1", "")});
    condition("Hay fever");
    // A kept concept gives a code a name of its own. The "local" coding has an empty display, so
    // "Wheeze" can come only from here.
    XJHealthRecordsStoreKeepConcept("clinical-terms", "195967001", "Reactive airway disease");
    XJHealthRecordsStoreKeepConcept("local", "A1", "Wheeze");
    auto records = XJHealthRecordsStore::initWithHealthStore(store);
    // The order is title, fallback text, then the names from the codings. The concept that serves
    // as title is listed once although it also belongs to a coding, and the empty display adds no
    // entry.
    EXPECT_EQ(records->searchTextsForRecord(*coded),
              (std::vector<std::string>{"Reactive airway disease", "Fallback words", "Asthma (disorder)", "Wheeze"}));
    // Each query is a word from a different one of the four texts, so dropping any text from the
    // search would fail here.
    for (const char* query : {"airway", "WHEEZE", "disorder", "fallback"}) EXPECT_EQ(search(query), std::vector<KQUUID>{coded->UUID()}) << query;
    EXPECT_EQ(search("fever")->size(), 1u);
}

TEST_F(XJMedicalRecordSearchControllerTest, AnIngestedDocumentsResourcesBecomeRecordsSearchedByTheirCodesTexts) {
    auto account = T::account("North Clinic");
    T::seedAccount(account);
    // Resources are grouped in arrays under their type. The condition's display name differs from
    // its code text, and the procedure has no date; the checks below depend on both.
    const std::string document = R"({"Condition": [{"resourceType": "Condition", "id": "c1", "onsetDateTime": "2019-04-12",
        "code": {"text": "Seasonal allergic rhinitis", "coding": [{"system": "clinical-terms", "code": "367498001", "display": "Hay fever"}]}}],
      "Observation": [{"resourceType": "Observation", "id": "o1", "effectiveDateTime": "2024-03-02T09:30:00Z",
        "category": [{"coding": [{"code": "vital-signs"}]}], "code": {"text": "Body temperature"}}],
      "Patient": [{"resourceType": "Patient", "id": "p1"}],
      "Procedure": [{"resourceType": "Procedure", "id": "no-date", "code": {"text": "Spirometry"}}]})";
    // writeFile takes a path below the test root, but open needs the real one, so the root is put
    // in front.
    const std::string path = root() + "/batch.json";
    writeFile("/batch.json", document);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    bool ingested = false;
    XJHealthRecordsStore::initWithHealthStore(store)->ingestHealthRecordsWithFHIRDocumentHandleAccountIdentifierOptionsCompletion(
        fd, account->identifier(), 0, [&](bool success, KQErrorRef) { ingested = success; });
    // The ingestion is given a bare descriptor, so the file is closed only after the queue has
    // drained and the completion has reported.
    runUntilIdle();
    ::close(fd);
    ASSERT_TRUE(ingested);
    // "Hay fever" stands only in the coding's display, and the stored record's own text is
    // "Seasonal allergic rhinitis", so this match proves that coding names are searched.
    auto rhinitis = search("hay fever");
    ASSERT_TRUE(rhinitis);
    ASSERT_EQ(rhinitis->size(), 1u) << "found by its coding's name";
    auto record = std::dynamic_pointer_cast<const XJConditionRecord>(stored(XJClinicalType::conditionRecordType(), rhinitis->front()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fallbackDisplayString(), "Seasonal allergic rhinitis");
    EXPECT_EQ(record->clinicalAccountIdentifier(), account->identifier());
    // The title follows from the date field the resource carried, onsetDateTime.
    EXPECT_EQ(record->sortDateTitle(), "Onset");
    auto temperature = search("temperature");
    ASSERT_EQ(temperature->size(), 1u);
    // An observation is kept as a diagnostic test result, with the code of its category carried
    // over.
    auto result = std::dynamic_pointer_cast<const XJDiagnosticTestResult>(stored(XJClinicalType::diagnosticTestResultType(), temperature->front()));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->fields().category, "vital-signs");
    // The undated procedure is left out without failing the document, as the ingestion above still
    // reported success.
    EXPECT_TRUE(search("spirometry")->empty()) << "a resource without a date is not kept";

}

}  // namespace
