#pragma once

// Finds the health records whose text matches a query: one of the texts the
// health-records store searches a record by (its title, fallback text and
// concept names: XJHealthRecordsStore::searchTextsForRecord) contains the
// query, compared without regard to case. A test may script the answer instead.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/health/XJMedicalRecord.h"

class XJHealthStore;
class XJHealthRecordsStore;

class XJMedicalRecordSearchController : public KQObject {
    KQ_CLASS(XJMedicalRecordSearchController, KQObject)

public:
    using Completion = std::function<void(std::optional<std::vector<KQUUID>> uuids)>;
    static std::shared_ptr<XJMedicalRecordSearchController> initWithHealthStoreHealthRecordsStore(
        std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJHealthRecordsStore> healthRecordsStore);
    // The completion runs once, on the health store's queue; nil on failure.
    void searchMedicalRecordUUIDsWithQueryCompletion(const std::string& query, Completion completion) const;

protected:
    XJMedicalRecordSearchController() = default;

private:
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJHealthRecordsStore> healthRecordsStore_;
};

namespace XJMedicalRecordSearchTesting {
// Every search answers this (nil: failure) until reset.
void scriptAnswer(std::optional<std::vector<KQUUID>> uuids);
void reset();
}  // namespace XJMedicalRecordSearchTesting
