// Record search: case-insensitive matches on the record texts, and a scripted
// answer (including failure) in place of the search.

#include <gtest/gtest.h>

#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJMedicalRecordSearchController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

class XJMedicalRecordSearchControllerTest : public KQTestEnvironment {
protected:
    XJMedicalRecordRef condition(const std::string& text) {
        auto fields = T::recordFields(T::day(2024, 5, 2), "onsetDate");
        fields.fallbackDisplayString = text;
        auto record = XJConditionRecord::make(fields, {});
        XJHealthStoreTesting::addObjects({record});
        return std::dynamic_pointer_cast<const XJMedicalRecord>(record);
    }
    std::optional<std::vector<KQUUID>> search(const std::string& query) {
        std::optional<std::vector<KQUUID>> answer{std::vector<KQUUID>{KQUUID()}};
        controller->searchMedicalRecordUUIDsWithQueryCompletion(query, [&](auto uuids) { answer = std::move(uuids); });
        runUntilIdle();
        return answer;
    }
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
    for (const auto& c : {Case{"asth", 1}, Case{"MILD", 1}, Case{"a", 2}, Case{"none such", 0}}) {
        SCOPED_TRACE(c.query);
        auto found = search(c.query);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->size(), c.found);
    }
    EXPECT_EQ(search("asth"), std::vector<KQUUID>{asthma->UUID()});

    // The caller's texts (a concept name) count too.
    controller->setSearchTextsProvider([](const XJMedicalRecord&) { return std::vector<std::string>{"Reactive airway disease"}; });
    EXPECT_EQ(search("airway")->size(), 2u);

    XJMedicalRecordSearchTesting::scriptAnswer(std::nullopt);
    EXPECT_EQ(search("asth"), std::nullopt);
}

}  // namespace
