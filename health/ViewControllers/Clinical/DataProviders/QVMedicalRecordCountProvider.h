#pragma once

// How many health records there are per record category, of the clinical
// document type, and in all (unknown records left out). Counting starts at
// creation and keeps current through the update controller's change records.
// Counts live on "clientQueue", where observers are told; passes run on
// "countingQueue".

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/Models/Clinical/QVMedicalRecordCategory.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJSampleTypeUpdateController.h"
#include "platform/stores/health/XJHealthStore.h"

class QVMedicalRecordCountProvider;
class QVProfile;

class QVMedicalRecordCountProviderObserver {
public:
    virtual ~QVMedicalRecordCountProviderObserver() = default;
    // All three on the client queue: hop elsewhere before reading counts.
    virtual void medicalRecordCountProviderDidUpdateCountForCategories(QVMedicalRecordCountProvider& provider,
                                                                       const std::vector<QVMedicalRecordCategoryRef>& categories) = 0;
    virtual void medicalRecordCountProviderDidUpdateCountForSampleTypes(QVMedicalRecordCountProvider& provider,
                                                                        const std::vector<XJObjectTypeRef>& sampleTypes) = 0;
    virtual void medicalRecordCountProviderDidUpdateAllRecordsCount(QVMedicalRecordCountProvider& provider) = 0;
};

class QVMedicalRecordCountProvider : public KQObject {
    KQ_CLASS(QVMedicalRecordCountProvider, KQObject)

public:
    // The profile's health store and update controller.
    static std::shared_ptr<QVMedicalRecordCountProvider> initWithHealthStoreUpdateController(
        std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJSampleTypeUpdateController> updateController);
    // The profile's store and update controller; the profile is kept (the two live as long as the app).
    static std::shared_ptr<QVMedicalRecordCountProvider> initWithProfile(std::shared_ptr<QVProfile> profile);
    ~QVMedicalRecordCountProvider() override;
    // None once the profile, which owns this counter, is gone.
    std::shared_ptr<QVProfile> profile() const { return profile_.lock(); }

    // Readers and observer changes: never on the client queue. Nil: not counted yet.
    std::optional<int64_t> numberOfRecordsForCategory(const QVMedicalRecordCategoryRef& category) const;
    std::optional<int64_t> numberOfRecordsForSampleType(const XJObjectTypeRef& sampleType) const;
    std::optional<int64_t> CDASampleCount() const;
    // Any thread; nil before the first total.
    std::optional<int64_t> allRecordsCount() const;
    void addObserver(const std::shared_ptr<QVMedicalRecordCountProviderObserver>& observer);
    void removeObserver(const std::shared_ptr<QVMedicalRecordCountProviderObserver>& observer);

    static bool _includeCategoryInAllRecordCount(const QVMedicalRecordCategoryRef& category);
    const KQQueueRef& clientQueue() const { return clientQueue_; }
    const KQQueueRef& countingQueue() const { return countingQueue_; }

    // One counting pass: counts by category type and by sample type identifier.
    using CategoryCounts = std::map<int64_t, int64_t>;
    using TypeCounts = std::map<std::string, int64_t>;
    void loadCountOfSamplesForCategoriesAdditionalSampleTypesCompletion(
        const std::vector<QVMedicalRecordCategoryRef>& categories, const std::vector<XJObjectTypeRef>& additionalTypes,
        std::function<void(CategoryCounts, TypeCounts)> completion);
    void updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(const XJObjectTypeRef& type,
                                                                          const std::vector<XJSampleRef>& added,
                                                                          const std::vector<KQUUID>& removed);

protected:
    QVMedicalRecordCountProvider() = default;

private:
    class UpdateObserver;
    void _loadInitialCounts();
    void _setupSampleUpdateObserver();
    void _queue_incorporateAndNotifyObserversWithCategoryCountsSampleTypeCounts(uint64_t pass, const CategoryCounts& categories,
                                                                               const TypeCounts& types, bool initial);
    void _queue_updateAllCategoryRecordCount();
    void _sampleCountForSampleTypesPredicateCompletion(const std::vector<XJObjectTypeRef>& types, KQOptionalPredicate predicate,
                                                       std::function<void(int64_t)> completion) const;
    std::vector<std::shared_ptr<QVMedicalRecordCountProviderObserver>> _queue_observers();
    std::vector<XJObjectTypeRef> observedTypes() const;

    std::weak_ptr<QVProfile> profile_;
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJSampleTypeUpdateController> updateController_;
    std::shared_ptr<UpdateObserver> updateObserver_;
    KQQueueRef clientQueue_, countingQueue_;
    // Client queue only. Each entry keeps the pass that set it, so an older pass arriving late cannot undo a newer count.
    std::map<int64_t, std::pair<int64_t, uint64_t>> countByCategory_;
    std::map<std::string, std::pair<int64_t, uint64_t>> countBySampleType_;
    KQWeakSet<QVMedicalRecordCountProviderObserver> observers_;
    // Written on the client queue, read anywhere: replaced whole.
    std::atomic<std::shared_ptr<const int64_t>> allRecordsCount_;
    std::atomic<uint64_t> nextPass_{1};
};
