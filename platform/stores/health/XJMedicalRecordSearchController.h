#pragma once

// Finds the health records whose text matches a query: the record's display
// texts (`searchTexts`, else its fallback text) contain the query, compared
// without regard to case. A test may script the answer instead.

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
    // The texts a record is searched by (titles and concept names the caller knows); none: its fallback text.
    void setSearchTextsProvider(std::function<std::vector<std::string>(const XJMedicalRecord&)> provider) { texts_ = std::move(provider); }

protected:
    XJMedicalRecordSearchController() = default;

private:
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJHealthRecordsStore> healthRecordsStore_;
    std::function<std::vector<std::string>(const XJMedicalRecord&)> texts_;
};

namespace XJMedicalRecordSearchTesting {
// Every search answers this (nil: failure) until reset.
void scriptAnswer(std::optional<std::vector<KQUUID>> uuids);
void reset();
}  // namespace XJMedicalRecordSearchTesting
