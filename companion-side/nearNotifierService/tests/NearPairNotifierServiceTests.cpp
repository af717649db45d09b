#include "companion-side/nearNotifierService/NearPairNotifierService.h"

#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class NearPairNotifierServiceTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        const std::string bundle = KQRoot::resolve(ZMPairingProximityBundlePath);
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(ZM_TEST_PROXIMITY_BUNDLE, bundle, std::filesystem::copy_options::recursive);
        service = NearPairNotifierService::init();
        listener = KQQIPCListener::initWithServiceName(ZMNotifierServiceName);
        listener->setDelegate(service);
        listener->resume();
    }
    void TearDown() override {
        listener->invalidate();
        KQTestEnvironment::TearDown();
    }
    // The replies one call got (none when refused), and whether it failed.
    std::vector<bool> call(const KQDictionary& entitlements, bool* failed = nullptr) {
        auto connection = KQQIPCTesting::connectAs(ZMNotifierServiceName,
                                                   KQPeerIdentity::withBundleIdentifier("com.orvane.nearby", entitlements));
        connection->setRemoteObjectInterface(ZMNotifierServiceQIPCInterface());
        connection->resume();
        std::vector<bool> replies;
        bool error = false;
        connection->remoteObjectProxyWithErrorHandler<ZMNotifierService>([&](KQErrorRef) { error = true; })
            ->notifyOfNearbyDeviceWithReply("watch", [&](bool ok) { replies.push_back(ok); });
        runUntilIdle();
        connection->invalidate();
        if (failed) *failed = error;
        return replies;
    }
    std::shared_ptr<NearPairNotifierService> service;
    std::shared_ptr<KQQIPCListener> listener;
};

TEST_F(NearPairNotifierServiceTests, OnlyANumberThatIsTrueEntitles) {
    struct Case {
        KQValue value;
        bool served;
    };
    for (const auto& c : {Case{true, true}, Case{int64_t{1}, true}, Case{int64_t{0}, false}, Case{false, false},
                          Case{"YES", false}, Case{KQValue(), false}}) {
        KQDictionary entitlements;
        if (!c.value.isNil()) entitlements.set(ZMNotifierEntitlement, c.value);
        bool failed = false;
        auto replies = call(entitlements, &failed);
        EXPECT_EQ(replies, c.served ? std::vector<bool>{true} : std::vector<bool>{}) << c.value.description();
        EXPECT_EQ(failed, !c.served) << c.value.description();
    }
    EXPECT_TRUE(log().contains("Rejecting connection: "));
    EXPECT_TRUE(log().contains("Had entitlement: "));
}

TEST_F(NearPairNotifierServiceTests, TwoCallsShareTheInfrastructureAndPostTwoBulletinsInOrder) {
    const KQDictionary entitled{{ZMNotifierEntitlement, true}};
    call(entitled);
    auto provider = service->bulletinProvider();
    ASSERT_TRUE(provider);
    call(entitled);
    EXPECT_EQ(service->bulletinProvider(), provider);
    const auto bulletins = ZMBulletinTesting::journal();
    ASSERT_EQ(bulletins.size(), 2u);
    for (const auto& b : bulletins) {
        EXPECT_EQ(b.serviceName, ZMNearbyWatchBulletinProviderServiceName);
        EXPECT_EQ(b.title, "Watch Nearby");
        EXPECT_EQ(b.message, "A watch paired with this phone is nearby. Install the Zizazi app to use it again.");
    }
    EXPECT_EQ(log().count("Posted Bulletin"), 2u);
}

}  // namespace
