// The profile context: the default store is chosen and logged once, the lazy
// health-records members are made once over the context's own store, the
// shared registry sees the context's wheelchair cache, the loader is weak.

#include <gtest/gtest.h>

#include "health/Clinical/QVClinicalSampleAccountsLoader.h"
#include "health/Models/Data/QVUserDefaults.h"
#include "health/Models/QVSourceOrderController.h"
#include "health/Models/QVStoreDataProvider.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordCountProvider.h"
#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "platform/core/KQException.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The line is counted in the log, once for a profile that makes its own store and not at all for
// one that is given a store.
constexpr const char kDefaultStoreLine[] = "QVProfile: Using default healthstore";

class QVProfileTest : public KQTestEnvironment {};

TEST_F(QVProfileTest, PlainInitMakesAndLogsTheDefaultStoreOnceAGivenStoreIsUsedSilently) {
    auto profile = QVProfile::init();
    ASSERT_TRUE(profile->healthStore());
    EXPECT_EQ(log().count(kDefaultStoreLine), 1u);

    // The log is emptied so that the second count covers only the profile made with a given store.
    log().clear();
    auto store = XJHealthStore::init();
    auto given = QVProfile::_initWithHealthStore(store);
    EXPECT_EQ(given->healthStore(), store);
    EXPECT_EQ(log().count(kDefaultStoreLine), 0u);
    EXPECT_NE(given->healthStore(), profile->healthStore());
}

// Some members are shared by the whole app and are compared with their shared instances. The
// others belong to this profile and must use the given store and each other: the data cache, for
// one, has to hold the same unit and update controllers the profile hands out, or the two would
// work from different state.
TEST_F(QVProfileTest, TheInitialiserMakesEveryMemberOnTheContextsOwnParts) {
    auto store = XJHealthStore::init();
    auto profile = QVProfile::_initWithHealthStore(store);
    EXPECT_EQ(profile->displayTypeController(), XJDisplayTypeController::sharedInstance());
    EXPECT_EQ(profile->displayCategoryController(), XJDisplayCategoryController::sharedInstance());
    EXPECT_EQ(profile->storeDataProvider(), QVStoreDataProvider::sharedInstance());
    EXPECT_TRUE(profile->dateCache() && profile->favoriteDisplayTypesController() && profile->manualEntryValidationController() && profile->sampleTypeDateRangeController() &&
                profile->unitController() && profile->ucumDisplayConverter() && profile->notificationManager() &&
                profile->selectedTimeScopeController() && profile->updateController() &&
                profile->sourceOrderController() && profile->userActivityManager());
    EXPECT_EQ(profile->userDefaults()->healthStore(), store);
    EXPECT_EQ(profile->sourceOrderController()->healthStore(), store);
    EXPECT_EQ(profile->dataCacheController()->healthStore(), store);
    EXPECT_EQ(profile->dataCacheController()->unitController(), profile->unitController());
    EXPECT_EQ(profile->dataCacheController()->updateController(), profile->updateController());
    EXPECT_EQ(profile->medicalRecordCountProvider()->profile(), profile);
    EXPECT_EQ(profile->medicalRecordCountProvider()->countingQueue()->label(), "QVMedicalRecordCountProvider.countingQueue");
    EXPECT_EQ(profile->medicalRecordCountProvider()->clientQueue()->label(), "QVMedicalRecordCountProvider.clientQueue");
    ASSERT_TRUE(profile->wheelchairUseCharacteristicCache());
    // The display type controller is shared, yet it has to see the wheelchair cache of this
    // profile, so the initialiser hands the cache over to it.
    EXPECT_EQ(XJDisplayTypeController::sharedInstance()->wheelchairUseCharacteristicCache(),
              profile->wheelchairUseCharacteristicCache());
}

// The profile owns the record counter and the counter points back to the profile. If that pointer
// were strong, the two would keep each other alive, so the counter is held here on purpose while
// the profile is let go.
TEST_F(QVProfileTest, AReleasedProfileIsFreedThoughItsRecordCounterLives) {
    auto profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    // Work queued by the initialiser may still hold the profile. It is finished first, so that the
    // reset below drops the last reference.
    runUntilIdle();
    auto counter = profile->medicalRecordCountProvider();
    std::weak_ptr<QVProfile> weak = profile;
    profile.reset();
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
    // The counter outlives its profile and then finds none, so code that uses it has to be ready
    // for null.
    EXPECT_FALSE(counter->profile());
}

// The sources provider is built on the health records store, and both are made on first use.
// Asking for the provider first must also make the store that healthRecordsStore() later returns;
// otherwise there would be two. Each order gets a new profile, since nothing is lazy after the
// first call.
TEST_F(QVProfileTest, LazyHealthRecordsMembersAreMadeOnceOverTheContextsOwnStore) {
    for (bool providerFirst : {true, false}) {
        SCOPED_TRACE(providerFirst ? "provider first" : "store first");
        auto profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
        std::shared_ptr<QVClinicalSourcesDataProvider> provider;
        if (providerFirst) provider = profile->clinicalSourcesDataProvider();
        auto records = profile->healthRecordsStore();
        if (!providerFirst) provider = profile->clinicalSourcesDataProvider();
        ASSERT_TRUE(records && provider);
        EXPECT_EQ(provider->healthRecordsStore(), records);
        EXPECT_EQ(records->healthStore(), profile->healthStore());
        // A second request returns the same objects and does not make new ones.
        EXPECT_EQ(profile->healthRecordsStore(), records);
        EXPECT_EQ(profile->clinicalSourcesDataProvider(), provider);
    }
}

TEST_F(QVProfileTest, TheSampleAccountsLoaderIsHeldWeakly) {
    auto profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    EXPECT_FALSE(profile->clinicalSampleAccountsLoader());
    auto loader = QVClinicalSampleAccountsLoader::initWithProfile(profile);
    profile->setClinicalSampleAccountsLoader(loader);
    EXPECT_EQ(profile->clinicalSampleAccountsLoader(), loader);
    // The test holds the only strong reference. Dropping it frees the loader, and the profile then
    // answers null, so whoever sets a loader has to keep it alive.
    loader.reset();
    EXPECT_FALSE(profile->clinicalSampleAccountsLoader());
}

TEST_F(QVProfileTest, TheClinicalProviderNeedsItsStore) {
    // A provider without a health records store would have nothing to read from, so the plain
    // initialiser throws.
    EXPECT_THROW(QVClinicalSourcesDataProvider::init(), KQException);
}

}  // namespace
