/*
 * Bundles the health store with the controllers made around it, behind two kinds of accessor.
 * Those returning a const reference read a member assigned in `_initWithHealthStore` and take no
 * lock. Those returning a shared pointer by value copy it under `mutex_`, because the member
 * behind them can still change. Instances come from the static creators, since the constructor is
 * protected.
 */
#pragma once

// The health app's one context object: made once at launch, handed to every
// screen, owner of the health store and of every controller screens share.
// Members made by the initialiser never change and may be read from any
// thread; the two lazy ones are made once, under the context's lock.

#include <memory>
#include <mutex>

#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJChartDataCacheController.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJManualEntryValidationController.h"
#include "platform/kits/healthinterface/XJSampleTypeDateRangeController.h"
#include "platform/kits/healthinterface/XJSampleTypeUpdateController.h"
#include "platform/kits/healthinterface/XJUCUMUnitDisplayConverter.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"

// Forward declarations are enough here, as the class holds these types through smart pointers; a
// source that calls into one includes its header itself.
class QVClinicalSampleAccountsLoader;
class QVClinicalSourcesDataProvider;
class QVFavoriteDisplayTypesController;
class QVMedicalRecordCountProvider;
class QVNotificationManager;
class QVSelectedTimeScopeController;
class QVSourceOrderController;
class QVStoreDataProvider;
class QVUserActivityManager;
class QVUserDefaults;

class QVProfile : public KQObject {
    KQ_CLASS(QVProfile, KQObject)

public:
    // The app's default store, logged once as the choice.
    static std::shared_ptr<QVProfile> init();
    // Uses `healthStore` when given (nothing logged), else `_createHealthStore`.
    static std::shared_ptr<QVProfile> _initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore);
    // Makes the fallback store. Each call goes to `XJHealthStore::init` again and nothing is
    // remembered here, so only the initialiser's result becomes the context's store.
    static std::shared_ptr<XJHealthStore> _createHealthStore();

    // Made on first use, always over this context's own health-records store.
    std::shared_ptr<QVClinicalSourcesDataProvider> clinicalSourcesDataProvider();
    // Made on first use with the health store.
    std::shared_ptr<XJHealthRecordsStore> healthRecordsStore();
    // Replaces the lazily made store. To affect the clinical sources provider it must run before
    // the first `clinicalSourcesDataProvider` call, as that provider is built once, over the store
    // current at that moment.
    void _setHealthRecordsStore(std::shared_ptr<XJHealthRecordsStore> healthRecordsStore);

    // This accessor and the ones like it below return a reference into the context, so a caller
    // that may outlive the context must copy the shared pointer.
    const std::shared_ptr<XJDateCache>& dateCache() const { return dateCache_; }
    const std::shared_ptr<XJDisplayCategoryController>& displayCategoryController() const { return displayCategoryController_; }
    const std::shared_ptr<XJDisplayTypeController>& displayTypeController() const { return displayTypeController_; }
    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    const std::shared_ptr<XJManualEntryValidationController>& manualEntryValidationController() const {
        return manualEntryValidationController_;
    }
    const std::shared_ptr<XJSampleTypeDateRangeController>& sampleTypeDateRangeController() const {
        return sampleTypeDateRangeController_;
    }
    const std::shared_ptr<XJUnitPreferenceController>& unitController() const { return unitController_; }
    const std::shared_ptr<XJUCUMUnitDisplayConverter>& ucumDisplayConverter() const { return ucumDisplayConverter_; }
    const std::shared_ptr<XJChartDataCacheController>& dataCacheController() const { return dataCacheController_; }
    const std::shared_ptr<QVFavoriteDisplayTypesController>& favoriteDisplayTypesController() const {
        return favoriteDisplayTypesController_;
    }
    // Still null while the initialiser runs, because the provider is made last with the context as
    // its argument; code running inside that provider's own initialiser cannot get it from here.
    const std::shared_ptr<QVMedicalRecordCountProvider>& medicalRecordCountProvider() const { return medicalRecordCountProvider_; }
    const std::shared_ptr<QVNotificationManager>& notificationManager() const { return notificationManager_; }
    const std::shared_ptr<QVSelectedTimeScopeController>& selectedTimeScopeController() const {
        return selectedTimeScopeController_;
    }
    const std::shared_ptr<XJSampleTypeUpdateController>& updateController() const { return updateController_; }
    const std::shared_ptr<QVStoreDataProvider>& storeDataProvider() const { return storeDataProvider_; }
    const std::shared_ptr<QVSourceOrderController>& sourceOrderController() const { return sourceOrderController_; }
    const std::shared_ptr<QVUserActivityManager>& userActivityManager() const { return userActivityManager_; }
    const std::shared_ptr<QVUserDefaults>& userDefaults() const { return userDefaults_; }
    // The same cache object the initialiser gives to the display type controller.
    const std::shared_ptr<XJWheelchairUseCharacteristicCache>& wheelchairUseCharacteristicCache() const {
        return wheelchairUseCharacteristicCache_;
    }

    // Held weakly: none once its owner is gone.
    std::shared_ptr<QVClinicalSampleAccountsLoader> clinicalSampleAccountsLoader() const;
    // Does not keep the loader alive, so the caller has to hold its own shared pointer. Passing
    // null clears the slot.
    void setClinicalSampleAccountsLoader(const std::shared_ptr<QVClinicalSampleAccountsLoader>& loader);

protected:
    // Leaves every pointer null. `_initWithHealthStore` is what fills them, so an object
    // constructed by a subclass directly would hand out null controllers.
    QVProfile() = default;

private:
    // Returns the health-records store, making it if absent. To be called only with `mutex_`
    // already held.
    std::shared_ptr<XJHealthRecordsStore> _locked_healthRecordsStore();

    // Guards the two lazy members and the weak loader. It is mutable so that the const loader
    // getter can lock it, and not recursive, so a method holding it must not call another that
    // locks.
    mutable std::mutex mutex_;
    // Null until first asked for, then kept for the life of the context.
    std::shared_ptr<QVClinicalSourcesDataProvider> clinicalSourcesDataProvider_;
    // Null until first use or until set; setting null returns it to that state.
    std::shared_ptr<XJHealthRecordsStore> healthRecordsStore_;
    // From here to the wheelchair cache, members are assigned once, without the lock, before the
    // context is returned to the caller. The order of assignment is the initialiser's, not the one
    // listed here.
    std::shared_ptr<XJDateCache> dateCache_;
    std::shared_ptr<XJDisplayCategoryController> displayCategoryController_;
    std::shared_ptr<XJDisplayTypeController> displayTypeController_;
    // Assigned before the other members, since the unit, update, date range and notification
    // controllers, among others, are made with it.
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJManualEntryValidationController> manualEntryValidationController_;
    std::shared_ptr<XJSampleTypeDateRangeController> sampleTypeDateRangeController_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    std::shared_ptr<XJUCUMUnitDisplayConverter> ucumDisplayConverter_;
    std::shared_ptr<XJChartDataCacheController> dataCacheController_;
    std::shared_ptr<QVFavoriteDisplayTypesController> favoriteDisplayTypesController_;
    std::shared_ptr<QVMedicalRecordCountProvider> medicalRecordCountProvider_;
    std::shared_ptr<QVNotificationManager> notificationManager_;
    std::shared_ptr<QVSelectedTimeScopeController> selectedTimeScopeController_;
    std::shared_ptr<XJSampleTypeUpdateController> updateController_;
    std::shared_ptr<QVStoreDataProvider> storeDataProvider_;
    std::shared_ptr<QVSourceOrderController> sourceOrderController_;
    std::shared_ptr<QVUserActivityManager> userActivityManager_;
    std::shared_ptr<QVUserDefaults> userDefaults_;
    std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchairUseCharacteristicCache_;
    std::weak_ptr<QVClinicalSampleAccountsLoader> clinicalSampleAccountsLoader_;
};
