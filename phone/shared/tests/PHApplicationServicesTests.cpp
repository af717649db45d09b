/*
 * Tests how the application services object builds its managers on a queue of its own and hands
 * them out. The cases make their own instance with init, apart from the one that compares the two
 * shared instances. Device answers and contacts permission are set before the instance is made,
 * because the build depends on them. Work left on the queue moves when a test calls runUntilIdle
 * or when a reader waits for it.
 */
#include <gtest/gtest.h>

#include "phone/shared/PHApplicationServices.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/telephonyinterface/KJFavoritesController.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/testing/VMTestVoicemailServer.h"

namespace {

class ServicesTest : public PhoneTest {};

TEST_F(ServicesTest, ReadersBeforeTheBuildWaitForTheBuiltManagers) {
    auto services = XNApplicationServices::init();
    // Nothing has run yet: the build blocks are still queued.
    auto favorites = services->favoritesController();
    // No runUntilIdle comes before this read, so a manager here shows that the accessor itself
    // waited for the queued build.
    ASSERT_TRUE(favorites);
    EXPECT_EQ(favorites->prefetchCount(), 12u);
    EXPECT_TRUE(services->voicemailManager());
    EXPECT_TRUE(services->callProviderManager());
    EXPECT_TRUE(services->contactStore());
    EXPECT_TRUE(services->suggestedContactStore());
    EXPECT_FALSE(services->contactDyadixManager()) << "not a dual-SIM device";
    auto cache = services->metadataCache();
    ASSERT_TRUE(cache);
    std::vector<std::string> providers;
    for (const auto& p : cache->dataProviders()) providers.push_back(p->className());
    // The vectors are compared whole, so the order of the providers is checked as well as their
    // names.
    EXPECT_EQ(providers, (std::vector<std::string>{"WXCallDirectoryMetadataCacheDataProvider",
                                                   "WXMapsMetadataCacheDataProvider",
                                                   "WXSuggestionsMetadataCacheDataProvider",
                                                   "WXGeoLocationMetadataCacheDataProvider"}));
}

TEST_F(ServicesTest, AnAccessorInsideABlockOnTheQueueRunsInline) {
    auto services = XNApplicationServices::init();
    KJFavoritesControllerRef seen;
    bool ran = false;
    // The block already runs on the services' queue. An accessor or a synchronous block that
    // waited for that queue from here would wait for itself and never return.
    services->performAsynchronousBlock([&] {
        seen = services->favoritesController();
        services->performSynchronousBlock([&] { ran = true; });
    });
    // The block writes to locals it captured by reference, so it has to run before they are read
    // and before the test ends.
    runUntilIdle();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(ran);
}

TEST_F(ServicesTest, QueueLabelAndTwoSharedInstances) {
    auto phone = XNApplicationServices::sharedInstance();
    auto base = PHApplicationServices::sharedInstance();
    // The casts bring two different pointer types to one, so the plain addresses can be compared.
    EXPECT_NE(static_cast<const void*>(phone.get()), static_cast<const void*>(base.get()));
    EXPECT_NE(phone->dispatchQueue(), base->dispatchQueue());
    EXPECT_EQ(phone->dispatchQueue()->label(), "com.orvane.callwright.XNApplicationServices");
    EXPECT_EQ(base->dispatchQueue()->label(), KQBundle::mainBundle()->bundleIdentifier() + ".PHApplicationServices");
    EXPECT_EQ(phone->dispatchQueue()->qos(), KQQoS::Utility);
    EXPECT_EQ(XNApplicationServices::sharedInstance(), phone);
}

TEST_F(ServicesTest, WithoutContactsAccessTheStoresAreNoneAndTheRestIsBuilt) {
    // Set before init, so the build finds access denied whenever it gets to run.
    PCFavoritesTesting::setAuthorizationStatus(PCAuthorizationStatus::Denied);
    auto services = XNApplicationServices::init();
    EXPECT_FALSE(services->contactStore());
    EXPECT_FALSE(services->suggestedContactStore());
    EXPECT_TRUE(services->callProviderManager());
    EXPECT_TRUE(services->metadataCache());
    EXPECT_TRUE(services->favoritesController());
    // Two lines are expected, matching the two stores that come back as none.
    EXPECT_EQ(log().count("The application is not authorized to access contact data."), 2u);
}

TEST_F(ServicesTest, DualSIMDevicesGetTheContactsManager) {
    KQDeviceTesting::setAnswer("HWModelStr", "dyadix-4-board");
    auto services = PHApplicationServices::init();
    auto manager = services->contactDyadixManager();
    ASSERT_TRUE(manager);
    // The manager must share the services' own call provider manager rather than hold a second
    // one.
    EXPECT_EQ(manager->callProviderManager(), services->callProviderManager());
}

TEST_F(ServicesTest, SettersReplaceTheBuiltManagers) {
    auto services = XNApplicationServices::init();
    auto favorites = KJFavoritesController::initWithPrefetchCount(3);
    services->setFavoritesController(favorites);
    EXPECT_EQ(services->favoritesController(), favorites) << "the build ran before the setter and is not run again";
    // A none set on purpose must stay none. Running the queue afterwards gives any late build its
    // chance to overwrite the setter, which the next check would catch.
    services->setVoicemailManager(nullptr);
    runUntilIdle();
    EXPECT_FALSE(services->voicemailManager());
}

}  // namespace
