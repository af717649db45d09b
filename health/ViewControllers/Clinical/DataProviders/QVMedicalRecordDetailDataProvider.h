#pragma once

// The sections of one record's detail page, computed once in the background
// from four parallel fetches and then read synchronously from the provider's
// own queue.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "health/Models/Clinical/QVMedicalRecordDisplayItem.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJMedicalRecord.h"

class XJHealthRecordsStore;
class QVMedicalRecordDetailDataProvider;

class QVMedicalRecordDetailDataProviderDelegate {
public:
    virtual ~QVMedicalRecordDetailDataProviderDelegate() = default;
    // On the provider's resource queue; the provider's reads must not be called from here.
    virtual void detailDataProviderHasDisplayItemUpdate(QVMedicalRecordDetailDataProvider& provider) = 0;
};

class QVMedicalRecordDetailDataProvider : public KQObject {
    KQ_CLASS(QVMedicalRecordDetailDataProvider, KQObject)

public:
    using Ref = std::shared_ptr<QVMedicalRecordDetailDataProvider>;
    // Returns at once; the sections follow.
    static Ref initWithHealthRecordsStoreMedicalRecordDelegate(std::shared_ptr<const XJHealthRecordsStore> store, XJMedicalRecordRef record,
                                                              std::weak_ptr<QVMedicalRecordDetailDataProviderDelegate> delegate);

    // 0 until ready.
    int64_t numberOfSections();
    int64_t numberOfRowsForSection(int64_t section);
    // Nil for a section that does not exist.
    std::optional<QVMedicalRecordDisplayItems> displayItemsForSection(int64_t section);
    QVMedicalRecordDisplayItemRef displayItemForSectionRow(int64_t section, int64_t row);
    // The last section, the original source data row's; -1 until ready.
    int64_t sectionFHIRSourceData();

    void _rqueue_recomputeDisplayItems();
    // Middle rows between a first and a last; a lone row is single.
    static void _updatePlacementForDisplayItems(const QVMedicalRecordDisplayItems& items);

    const XJMedicalRecordRef& medicalRecord() const { return record_; }
    const KQQueueRef& resourceQueue() const { return resourceQueue_; }

protected:
    QVMedicalRecordDetailDataProvider() = default;

private:
    std::shared_ptr<const XJHealthRecordsStore> store_;
    XJMedicalRecordRef record_;
    std::weak_ptr<QVMedicalRecordDetailDataProviderDelegate> delegate_;
    std::map<int64_t, QVMedicalRecordDisplayItems> sections_;
    KQQueueRef resourceQueue_;
};
using QVMedicalRecordDetailDataProviderRef = QVMedicalRecordDetailDataProvider::Ref;
