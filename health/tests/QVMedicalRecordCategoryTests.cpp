// Record categories: the eight rows, the registry and the metric ids.

#include <gtest/gtest.h>

#include <thread>

#include "health/Models/Clinical/QVMedicalRecordCategory.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/kits/healthinterface/XJSampleTypeUpdateController.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using P = QVMedicalRecordDisplayItemProvider;
using T = XJClinicalType;

// The names are the health interface's clinical texts: installed before the registry's first use.
class QVMedicalRecordCategoryTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
    }
};

// First in the binary, so the registry's first use is these concurrent readers.
TEST_F(QVMedicalRecordCategoryTest, ConcurrentReadersShareOneRegistry) {
    // The vector gets its full size before any thread starts, so each thread writes one slot of
    // its own and nothing moves underneath it. That, with the joins before the first read, is why
    // no lock is needed.
    std::vector<const std::vector<QVMedicalRecordCategoryRef>*> seen(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run;
    // by reference, a thread could read a later index or one past the end.
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &P::allSupportedRecordCategories(); });
    for (auto& t : threads) t.join();
    for (const auto* s : seen) {
        // Addresses are compared, not contents: two registries built side by side could hold equal
        // rows and would still fail here.
        EXPECT_EQ(s, &P::allSupportedRecordCategories());
        EXPECT_EQ(s->size(), 8u);
    }
}


// Order counts throughout, since the type lists and the registry are compared as vectors. Each row
// is checked through the list, through the lookup by type and through the category's own
// accessors.
TEST_F(QVMedicalRecordCategoryTest, EightCategoriesInTableOrderWithTheirNamesImagesColoursAndTypes) {
    struct Row {
        int64_t type;
        XJUIMetricColorsRef colors;
        const char* name;
        // An absent image is nullopt, which differs from an empty name; only the last row has
        // none.
        std::optional<std::string> image;
        std::vector<XJObjectTypeRef> types;
    };
    const Row rows[] = {
        {1, XJUIMetricColors::medicationsClinicalColors(), "Medications", "health_records_medications",
         {T::medicationOrderType(), T::medicationDispenseRecordType(), T::medicationRecordType()}},
        {2, XJUIMetricColors::labResultsClinicalColors(), "Lab Results", "health_records_lab_results",
         {T::diagnosticTestReportType(), T::diagnosticTestResultType()}},
        {3, XJUIMetricColors::vitalsClinicalColors(), "Vitals", "health_records_vitals", {T::diagnosticTestResultType()}},
        {4, XJUIMetricColors::conditionsClinicalColors(), "Conditions", "health_records_conditions", {T::conditionRecordType()}},
        {5, XJUIMetricColors::proceduresClinicalColors(), "Procedures", "health_records_procedures", {T::procedureRecordType()}},
        {6, XJUIMetricColors::immunizationsClinicalColors(), "Immunizations", "health_records_immunizations", {T::vaccinationRecordType()}},
        {7, XJUIMetricColors::allergiesClinicalColors(), "Allergies", "health_records_allergies", {T::allergyRecordType()}},
        {8, XJUIMetricColors::unknownCategoryClinicalColors(), "Other Records", std::nullopt, {T::unknownRecordType()}},
    };
    const auto& categories = P::allSupportedRecordCategories();
    // Fatal on a mismatch, because the loop below indexes up to 7 whatever the registry's real
    // length.
    ASSERT_EQ(categories.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(rows[i].name);
        const auto& c = categories[i];
        EXPECT_EQ(c->categoryType(), rows[i].type);
        EXPECT_EQ(c->categoryMetricColors(), rows[i].colors);
        EXPECT_EQ(c->displayName(), rows[i].name);
        EXPECT_EQ(c->displayImageName(), rows[i].image);
        EXPECT_EQ(c->sampleTypes(), rows[i].types);
        // The lookup by type has to lead to the same category as the list does. A type missing
        // from the map makes at() throw, which also fails the test.
        EXPECT_EQ(P::supportedRecordCategoriesByCategoryType().at(rows[i].type), c);
        // Copying hands back the very same object, so a category can be compared by pointer even
        // after it has been copied.
        EXPECT_EQ(c->copy().get(), c.get());
    }
    EXPECT_EQ(P::allSupportedRecordCategoryTypes(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(P::unknownRecordCategory(), categories[7]);
    // The eight rows name eleven types between them, but this list has ten: the diagnostic test
    // result belongs to both type 2 and type 3 and is kept once, at its first position.
    std::vector<XJObjectTypeRef> all{T::medicationOrderType(),  T::medicationDispenseRecordType(), T::medicationRecordType(),
                                     T::diagnosticTestReportType(), T::diagnosticTestResultType(),  T::conditionRecordType(),
                                     T::procedureRecordType(),  T::vaccinationRecordType(),        T::allergyRecordType(),
                                     T::unknownRecordType()};
    EXPECT_EQ(P::allSupportedSampleTypes(), all);
}

TEST_F(QVMedicalRecordCategoryTest, OtherRecordsHasNoImageAndNoWhiteLookUpIsMade) {
    // Built straight from the table row rather than taken from the registry, so that any image
    // look-up happens inside this test and shows in the list of names.
    auto category = QVMedicalRecordCategory::initWithDictionary(P::categoryTable()[7]);
    EXPECT_EQ(category->displayImage(), nullptr);
    EXPECT_EQ(category->displayImageWhite(), nullptr);
    EXPECT_TRUE(XJHealthInterfaceTesting::imageNamesLookedUp().empty());

    // The result is dropped on purpose: constructing the category is enough to make both look-ups,
    // the plain name first and then the one with the white suffix. The exact list also shows that
    // the row without an image added nothing.
    QVMedicalRecordCategory::initWithDictionary(P::categoryTable()[0]);
    EXPECT_EQ(XJHealthInterfaceTesting::imageNamesLookedUp(),
              (std::vector<std::string>{"health_records_medications", "health_records_medications_white"}));
}

TEST_F(QVMedicalRecordCategoryTest, MissingKeysLeaveFieldsEmpty) {
    // An empty dictionary still yields a usable category. Its type is 0, which none of the eight
    // rows uses, and with no image name there is no look-up either.
    auto category = QVMedicalRecordCategory::initWithDictionary(KQDictionary{});
    EXPECT_EQ(category->categoryType(), 0);
    EXPECT_EQ(category->categoryMetricColors(), nullptr);
    EXPECT_EQ(category->displayName(), "");
    EXPECT_FALSE(category->displayImageName());
    EXPECT_TRUE(category->sampleTypes().empty());
    EXPECT_TRUE(XJHealthInterfaceTesting::imageNamesLookedUp().empty());
}

// Types 2 and 3 both read diagnostic test results, so the sample type alone can't tell them apart;
// the extra predicate does. Each of the three samples is run against both predicates.
TEST_F(QVMedicalRecordCategoryTest, ExtraPredicatesOnlyForLabResultsAndVitalsKeyedByTheResultType) {
    // A lab result, a vital and one of neither category, to see what each predicate selects.
    auto result = [](const char* category) {
        XJDiagnosticTestResult::Fields fields;
        fields.category = category;
        return XJDiagnosticTestResult::make({}, fields);
    };
    auto lab = result("laboratory"), vital = result("vital-signs"), other = result("");
    for (const auto& category : P::allSupportedRecordCategories()) {
        SCOPED_TRACE(category->categoryType());
        auto predicates = category->additionalPredicatesForCategory();
        // The other six categories must return nothing at all, not an empty map. The loop moves on
        // here because the checks below dereference the first entry.
        if (category->categoryType() != 2 && category->categoryType() != 3) {
            EXPECT_FALSE(predicates);
            continue;
        }
        ASSERT_TRUE(predicates);
        ASSERT_EQ(predicates->size(), 1u);
        ASSERT_EQ(predicates->begin()->first, T::diagnosticTestResultType());
        const auto& predicate = predicates->begin()->second;
        // The expected value depends on the category: for type 2 the lab sample matches and the
        // vital doesn't, for type 3 it is the other way round.
        EXPECT_EQ(predicate.evaluateWithObject(*lab), category->categoryType() == 2);
        EXPECT_EQ(predicate.evaluateWithObject(*vital), category->categoryType() == 3);
        EXPECT_FALSE(predicate.evaluateWithObject(*other));
    }
}

TEST_F(QVMedicalRecordCategoryTest, MetricCategoryIdsFollowTheTable) {
    // The ids don't run in step with the types: 1 gives 6, 2 gives 4, 8 gives 1. Type 0 gives 0,
    // while types outside the table, such as 9 and -1, give 6, the same id as type 1.
    const std::pair<int64_t, int64_t> cases[] = {{0, 0}, {1, 6}, {2, 4}, {3, 9}, {4, 3}, {5, 8}, {6, 5}, {7, 2}, {8, 1}, {9, 6}, {-1, 6}};
    for (auto [type, id] : cases) EXPECT_EQ(OWDCategoryIDForCategoryType(type), id) << type;
}

// Gathers ids across all calls instead of keeping the last one, so a record delivered twice would
// show up as an extra entry. Removals arrive as ids only, hence ids for both lists.
struct Heard : XJSampleTypeUpdateControllerObserver {
    std::vector<KQUUID> added, removed;
    void updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController&, const XJObjectTypeRef&,
                                                                          const std::vector<XJSampleRef>& samplesAdded,
                                                                          const std::vector<KQUUID>& objectsRemoved) override {
        for (const auto& s : samplesAdded) added.push_back(s->UUID());
        removed.insert(removed.end(), objectsRemoved.begin(), objectsRemoved.end());
    }
};

TEST_F(QVMedicalRecordCategoryTest, AddedAndRemovedRecordsReachTheUpdateControllerObserversOfTheirType) {
    auto store = XJHealthStore::init();
    auto controller = XJSampleTypeUpdateController::initWithHealthStore(store);
    auto conditions = std::make_shared<Heard>(), procedures = std::make_shared<Heard>();
    controller->addObserverForType(conditions, T::conditionRecordType());
    controller->addObserverForType(procedures, T::procedureRecordType());
    // Drains what the registrations queued before the record is added, so that both observers are
    // in place.
    runUntilIdle();

    auto condition = XJConditionRecord::make(XJHealthRecordsStoreTesting::recordFields(nullptr), {});
    XJHealthStoreTesting::addObjects({condition});
    // The addition is delivered before the deletion begins, so the two events are kept apart.
    runUntilIdle();
    store->deleteObjectOptionsWithCompletion(condition, 0, [](bool, KQErrorRef) {});
    runUntilIdle();

    EXPECT_EQ(conditions->added, std::vector<KQUUID>{condition->UUID()});
    EXPECT_EQ(conditions->removed, std::vector<KQUUID>{condition->UUID()});
    // The second observer watches another type and must hear neither event, which shows that
    // delivery goes by type.
    EXPECT_TRUE(procedures->added.empty());
    EXPECT_TRUE(procedures->removed.empty());
}

}  // namespace
