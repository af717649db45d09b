/*
 * Tests pulling setup artwork by advertised name, by material and size, and by device, against a
 * catalogue of two assets published before each test. A pull reports through its completion while
 * the queues run, so each test runs until idle before it reads the answer. The installed state is
 * then read back through a separate metadata query instead of being taken from the manager.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/kits/setupsupport/QDRZizaziAssetManager.h"
#include "platform/net/KQAssets.h"
#include "platform/net/KQAssetsTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QDRZizaziAssetManagerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The case lists both names and the band only "Watch 4F2A", so a pull for 4F2B must
        // install one asset and a pull for 4F2A both.
        KQAssetsTesting::publishAsset(QDRZizaziDeviceAssetType, "case-41-steel",
                                      {{QDRZizaziAssetAdvertisingNamesKey, KQArray{"Watch 4F2A", "Watch 4F2B"}},
                                       {QDRZizaziAssetMaterialKey, int64_t(2)},
                                       {QDRZizaziAssetSizeKey, int64_t(1)}},
                                      {{"Case.png", "png"}});
        KQAssetsTesting::publishAsset(QDRZizaziDeviceAssetType, "band-41-steel",
                                      {{QDRZizaziAssetAdvertisingNamesKey, KQArray{"Watch 4F2A"}}}, {{"Band.png", "png"}});
    }
    // Stays empty if the completion has not run by the time the queues are idle, which differs
    // from an answer of false.
    std::optional<bool> pullName(const std::string& name) {
        std::optional<bool> answer;
        QDRZizaziAssetManager::init()->beginPullingAssetsForAdvertisingNameCompletion(name, [&](bool ok) { answer = ok; });
        runUntilIdle();
        return answer;
    }
    static int64_t stateOf(const std::string& id) {
        auto query = KQAssetQuery::initWithType(QDRZizaziDeviceAssetType);
        query->queryMetaDataSync();
        for (const auto& asset : query->results().value_or(std::vector<std::shared_ptr<KQAsset>>{}))
            if (asset->assetId() == id) return asset->state();
        // An id the catalogue does not list, or a query without results, reads as unknown and not
        // as absent.
        return KQAssetStateUnknown;
    }
};

TEST_F(QDRZizaziAssetManagerTest, AnAdvertisingNameInstallsEveryMatchingAssetAndAnUnknownNameFails) {
    EXPECT_EQ(pullName("Watch 4F2B"), true);
    EXPECT_EQ(stateOf("case-41-steel"), KQAssetStateInstalled);
    EXPECT_EQ(stateOf("band-41-steel"), KQAssetStateNotPresent);
    EXPECT_EQ(pullName("Watch 4F2A"), true);  // the installed one answers "already installed"
    EXPECT_EQ(stateOf("band-41-steel"), KQAssetStateInstalled);
    EXPECT_EQ(pullName("Watch 0000"), false);
}

TEST_F(QDRZizaziAssetManagerTest, TheCompletionWaitsForEveryDownloadAndOneFailureFailsThePull) {
    KQAssetsTesting::setHoldsDownloads(true);
    std::optional<bool> answer;
    QDRZizaziAssetManager::init()->beginPullingAssetsForAdvertisingNameCompletion("Watch 4F2A",
                                                                                 [&](bool ok) { answer = ok; });
    runUntilIdle();
    EXPECT_EQ(KQAssetsTesting::heldDownloadCount(), 2u);
    // This checks that the optional is still empty, so no answer has come while both downloads are
    // held; it does not check for an answer of false.
    EXPECT_FALSE(answer);
    KQAssetsTesting::releaseHeldDownloads(KQAssetResultFailed);
    runUntilIdle();
    EXPECT_EQ(answer, false);
}

TEST_F(QDRZizaziAssetManagerTest, MaterialAndSizeSelectTheirAssetAndADeviceWithoutProductTypeFails) {
    std::optional<bool> byMaterial, wrongSize, noDevice;
    auto manager = QDRZizaziAssetManager::init();
    // Material 2 with size 1 matches the case alone, as the band was published without either key.
    // Size 4 below matches nothing and must fail.
    manager->pullDeviceAssetsForMaterialSizeBrandingCompletion(2, 1, std::nullopt, [&](bool ok) { byMaterial = ok; });
    manager->pullDeviceAssetsForMaterialSizeBrandingCompletion(2, 4, std::nullopt, [&](bool ok) { wrongSize = ok; });
    manager->beginPullingAssetsForDeviceCompletion(nullptr, [&](bool ok) { noDevice = ok; });
    runUntilIdle();
    EXPECT_EQ(byMaterial, true);
    EXPECT_EQ(wrongSize, false);
    EXPECT_EQ(noDevice, false);
    EXPECT_EQ(stateOf("case-41-steel"), KQAssetStateInstalled);
}

}  // namespace
