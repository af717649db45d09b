/*
 * Builds the shared context in one pass, then hands out the few parts that can still change. The
 * initialiser fills a bare object in dependency order, from the health store that many controllers
 * are made with to the record count provider, which receives the context itself. The
 * health-records store, the clinical sources provider and the sample accounts loader are reached
 * under one mutex afterwards.
 */
#include "health/QVProfile.h"

#include "health/Clinical/QVClinicalSampleAccountsLoader.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/Models/Data/QVUserDefaults.h"
#include "health/Models/QVSourceOrderController.h"
#include "health/Models/QVStoreDataProvider.h"
#include "health/Notifications/QVNotificationManager.h"
#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordCountProvider.h"
#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "platform/stores/health/XJLogs.h"

std::shared_ptr<QVProfile> QVProfile::init() {
    return _initWithHealthStore(nullptr);
}

std::shared_ptr<XJHealthStore> QVProfile::_createHealthStore() {
    KQLogDebug(XJLogDefault(), "QVProfile: Using default healthstore");
    return XJHealthStore::init();
}

std::shared_ptr<QVProfile> QVProfile::_initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore) {
    // Uses plain new because the constructor is protected, which std::make_shared cannot reach.
    auto profile = std::shared_ptr<QVProfile>(new QVProfile());
    // Each member may be made with the ones before it: the order is the contract.
    profile->healthStore_ = healthStore ? std::move(healthStore) : _createHealthStore();
    // Refers to the member, not the parameter, which may have been moved from by now.
    const auto& store = profile->healthStore_;
    profile->displayCategoryController_ = XJDisplayCategoryController::sharedInstance();
    profile->displayTypeController_ = XJDisplayTypeController::sharedInstance();
    profile->unitController_ = XJUnitPreferenceController::initWithHealthStore(store);
    profile->manualEntryValidationController_ = XJManualEntryValidationController::init();
    profile->userDefaults_ = QVUserDefaults::initWithHealthStore(store);
    profile->sourceOrderController_ = QVSourceOrderController::initWithHealthStore(store);
    profile->favoriteDisplayTypesController_ = QVFavoriteDisplayTypesController::initWithQVUserDefaults(profile->userDefaults_);
    profile->selectedTimeScopeController_ = QVSelectedTimeScopeController::init();
    profile->dateCache_ = XJDateCache::init();
    profile->updateController_ = XJSampleTypeUpdateController::initWithHealthStore(store);
    // Takes the unit and update controllers made above; placed before either, it would be handed a
    // null pointer.
    profile->dataCacheController_ = XJChartDataCacheController::initWithHealthStoreUnitControllerUpdateController(
        store, profile->unitController_, profile->updateController_);
    profile->sampleTypeDateRangeController_ = XJSampleTypeDateRangeController::initWithHealthStore(store);
    profile->notificationManager_ = QVNotificationManager::initWithHealthStore(store);
    profile->userActivityManager_ = QVUserActivityManager::init();
    profile->storeDataProvider_ = QVStoreDataProvider::sharedInstance();
    profile->wheelchairUseCharacteristicCache_ = XJWheelchairUseCharacteristicCache::initWithHealthStore(store);
    // The display type controller comes from `sharedInstance` rather than being made here, so this
    // context's cache reaches it through a setter, once the cache exists.
    profile->displayTypeController_->setWheelchairUseCharacteristicCache(profile->wheelchairUseCharacteristicCache_);
    profile->ucumDisplayConverter_ = XJUCUMUnitDisplayConverter::init();
    // Last: it reads the store and the update controller of the context as it starts.
    profile->medicalRecordCountProvider_ = QVMedicalRecordCountProvider::initWithProfile(profile);
    return profile;
}

// The caller must hold `mutex_`. It is not recursive, so `clinicalSourcesDataProvider`, which
// already holds it, comes here and not through `healthRecordsStore`, which would lock it a second
// time.
std::shared_ptr<XJHealthRecordsStore> QVProfile::_locked_healthRecordsStore() {
    if (!healthRecordsStore_) healthRecordsStore_ = XJHealthRecordsStore::initWithHealthStore(healthStore_);
    return healthRecordsStore_;
}

std::shared_ptr<XJHealthRecordsStore> QVProfile::healthRecordsStore() {
    std::lock_guard lock(mutex_);
    return _locked_healthRecordsStore();
}

// Changes what later calls return; a clinical sources provider already made is not rebuilt. After
// a null, the next `healthRecordsStore` call makes a new store.
void QVProfile::_setHealthRecordsStore(std::shared_ptr<XJHealthRecordsStore> healthRecordsStore) {
    std::lock_guard lock(mutex_);
    healthRecordsStore_ = std::move(healthRecordsStore);
}

std::shared_ptr<QVClinicalSourcesDataProvider> QVProfile::clinicalSourcesDataProvider() {
    std::lock_guard lock(mutex_);
    if (!clinicalSourcesDataProvider_)
        clinicalSourcesDataProvider_ = QVClinicalSourcesDataProvider::initWithHealthRecordsStore(_locked_healthRecordsStore());
    return clinicalSourcesDataProvider_;
}

std::shared_ptr<QVClinicalSampleAccountsLoader> QVProfile::clinicalSampleAccountsLoader() const {
    std::lock_guard lock(mutex_);
    // The mutex guards the weak pointer itself against a concurrent set; the shared pointer
    // returned then keeps the loader alive for as long as the caller holds it.
    return clinicalSampleAccountsLoader_.lock();
}

void QVProfile::setClinicalSampleAccountsLoader(const std::shared_ptr<QVClinicalSampleAccountsLoader>& loader) {
    std::lock_guard lock(mutex_);
    clinicalSampleAccountsLoader_ = loader;
}
