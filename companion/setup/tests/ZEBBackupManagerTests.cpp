#include <gtest/gtest.h>

#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/tests/ZEBBackupServiceStandIn.h"
#include "platform/core/KQDate.h"
#include "platform/kits/backup/JXManagerTesting.h"
#include "platform/kits/registry/VXBriselVersion.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

JXBackupRef backup(const std::string& name, const std::string& version, double modified) {
    return ZEBTestBackup(name, version, modified);
}

class ZEBBackupManagerTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::initListeningWithWatch(watch);
        JXManagerTesting::setServer(service);
        manager()->reset();
    }
    // The manager outlives the fixture, so its state is cleared while the registry still exists,
    // and only then is the registry released.
    void TearDown() override {
        manager()->reset();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    static std::shared_ptr<ZEBBackupManager> manager() { return ZEBBackupManager::sharedBackupManager(); }
    // Reduces a list to its names in the same order, so one comparison checks both which backups
    // are present and how they are sorted.
    std::vector<std::string> names(const std::vector<JXBackupRef>& list) {
        std::vector<std::string> out;
        for (const auto& b : list) out.push_back(b->name);
        return out;
    }
    KQUUID watch;
    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<ZEBBackupServiceStandIn> service = std::make_shared<ZEBBackupServiceStandIn>();
};

TEST_F(ZEBBackupManagerTests, BackupsNewerThanTheWatchAreLeftOutAndTheRestNewestFirst) {
    // Given out of order, so the sorting shows: by modification time the allowed ones are 30, 10,
    // 5. Version 10.1 against 9.0 also needs a comparison by number, since as plain text "10.1"
    // would sort before "9.0".
    service->backups = {backup("Older", "8.0", 10), backup("Same", "9.0", 30), backup("Newer", "10.1", 40),
                        backup("Oldest", "7.2.1", 5)};
    manager()->setMinBriselVersion("9.0");
    EXPECT_EQ(names(manager()->backups()), (std::vector<std::string>{"Same", "Older", "Oldest"}));
    EXPECT_TRUE(manager()->isCompatibleBackupListCurrent());
    EXPECT_EQ(names(manager()->localBackups()), (std::vector<std::string>{"Newer", "Same", "Older", "Oldest"}));
    // Lowering the minimum makes the filtered list stale until backups() is asked again. Then
    // "Same" at 9.0 drops out, while "Older", exactly at 8.0, stays.
    manager()->setMinBriselVersion("8.0");
    EXPECT_FALSE(manager()->isCompatibleBackupListCurrent());
    EXPECT_EQ(names(manager()->backups()), (std::vector<std::string>{"Older", "Oldest"}));
}

TEST_F(ZEBBackupManagerTests, ABackupWithoutProductNameFrom82IsReadAsAPhoneVersion) {
    // Against a watch on 2.0: phone 8.2.1 stands for watch 1.0, a plain 9.0 is a watch version.
    auto named = backup("Named phone", "9.3", 4);
    // The product name alone makes 9.3 count as a phone version. "Watch 9.0" has none and is
    // dropped as newer than 2.0.
    named->productName = VXPhoneSystemProductName;
    service->backups = {backup("Phone 8.2.1", "8.2.1", 3), backup("Watch 9.0", "9.0", 2), named,
                        backup("Watch 2.0", "2.0", 1)};
    manager()->setMinBriselVersion("2.0");
    EXPECT_EQ(names(manager()->backups()), (std::vector<std::string>{"Named phone", "Phone 8.2.1", "Watch 2.0"}));
    // Only 8.2.1, standing for 1.0, still fits. The named phone's 9.3 now counts as too new, and
    // so does the watch backup at 2.0.
    manager()->setMinBriselVersion("1.0");
    EXPECT_EQ(names(manager()->backups()), (std::vector<std::string>{"Phone 8.2.1"}));
}

TEST_F(ZEBBackupManagerTests, AListingThatNeverAnswersIsGivenUpAfterFiveSecondsAsEmpty) {
    service->backups = {backup("Kept", "9.0", 1)};
    service->silent = true;
    manager()->setMinBriselVersion("9.0");
    manager()->reloadBackups();
    EXPECT_TRUE(manager()->localBackups().empty());
    EXPECT_TRUE(log().contains("No backup list after 5 s: no backups"));
}

TEST_F(ZEBBackupManagerTests, ARestoreKeepsTheChoiceOnlyOnSuccessAndWithoutAServiceFailsAtOnce) {
    auto target = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch);
    auto source = backup("Source", "9.0", 1);
    // Runs one restore to its end and returns the error it was answered with. The count fails the
    // test if the handler is called twice or not at all.
    auto restore = [&] {
        KQErrorRef answered;
        int answers = 0;
        manager()->restoreFromBackupToDeviceCompletionHandler(source, target, [&](KQErrorRef e) {
            answered = e;
            ++answers;
        });
        runUntilIdle();
        EXPECT_EQ(answers, 1);
        return answered;
    };
    // The failure comes first, so that didRestore() is seen to stay false before the same restore
    // succeeds and sets it.
    service->restoreError = JXError(JXErrorCode::PairingDataStoreUnavailable);
    EXPECT_NE(restore(), nullptr);
    EXPECT_FALSE(manager()->didRestore());
    service->restoreError = nullptr;
    EXPECT_EQ(restore(), nullptr);
    EXPECT_TRUE(manager()->didRestore());
    EXPECT_EQ(manager()->deviceNameToRestore(), std::optional<std::string>("Source"));
    EXPECT_EQ(manager()->targetDevice(), target);
    // From another watch: restored, with no backup name to tell the watch.
    KQErrorRef fromWatch = JXError(JXErrorCode::NotFound);
    // fromWatch starts out as an error, so finding null afterwards proves that the handler ran and
    // reported success.
    manager()->restoreFromDeviceToDeviceCompletionHandler(target, target, [&](KQErrorRef e) { fromWatch = e; });
    runUntilIdle();
    EXPECT_EQ(fromWatch, nullptr);
    EXPECT_EQ(manager()->deviceRestoredFrom(), target);
    EXPECT_FALSE(manager()->deviceNameToRestore());
    // Forgets the successful restore, so the didRestore() checks further down speak for the
    // refused calls alone.
    manager()->reset();
    EXPECT_FALSE(manager()->didRestore());

    // Without a target watch the service is never asked and success is never reported.
    KQErrorRef refused;
    // No queue is run before the check, so the refusal has to arrive during the call itself.
    manager()->restoreFromBackupToDeviceCompletionHandler(source, nullptr, [&](KQErrorRef e) { refused = e; });
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->domain(), JXErrorDomain);
    EXPECT_FALSE(manager()->didRestore());

    // Without a backup client: no backups at once, and a restore fails at once as the service unavailable.
    service->backups = {source};
    // Clears the IDs recorded by the restores above, so an empty list at the end shows that the
    // service was not asked again.
    service->restores.clear();
    // Kept so it can be put back at the end, as the manager is shared with the tests that follow.
    auto client = manager()->backupClient();
    manager()->_setBackupClient(nullptr);
    // With the minimum at 99.0 the source's 9.0 would be allowed, so the empty list can only come
    // from the missing client.
    manager()->setMinBriselVersion("99.0");
    EXPECT_TRUE(manager()->backups().empty());
    KQErrorRef unavailable;
    manager()->restoreFromBackupToDeviceCompletionHandler(source, target, [&](KQErrorRef e) { unavailable = e; });
    ASSERT_NE(unavailable, nullptr) << "answered before any queue runs";
    EXPECT_EQ(unavailable->code(), int64_t(JXErrorCode::ServiceUnavailable));
    EXPECT_TRUE(service->restores.empty());
    EXPECT_FALSE(manager()->didRestore());
    manager()->_setBackupClient(client);
}

TEST_F(ZEBBackupManagerTests, AnAllowedWatchAloneOffersARestoreAndResetRebuildsTheWatchList) {
    registry->setProperty(watch, VXDevicePropertySystemVersion, KQValue(std::string("9.0")));
    runUntilIdle();
    struct Case {
        const char* minimum;
        // The watch is on 9.0: a minimum equal to it or above it allows the watch, and 8.2 is
        // below it, so the watch is skipped.
        bool offered;
    } cases[] = {{"9.0", true}, {"10.0", true}, {"8.2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimum);
        manager()->setMinBriselVersion(c.minimum);
        EXPECT_EQ(manager()->shouldOfferToRestore(), c.offered);
        // The service has no backups in this test, so the offer to restore rests on the paired
        // watch alone.
        EXPECT_TRUE(manager()->backups().empty());
        EXPECT_EQ(manager()->pairedDevices().size(), c.offered ? 1u : 0u);
    }
    EXPECT_TRUE(log().contains("Found paired watch: " + watch.UUIDString() + " version not allowed (skipping)"));
    manager()->reset();
    EXPECT_FALSE(manager()->isCompatiblePairedDeviceListCurrent());
    EXPECT_TRUE(manager()->pairedDevices().empty()) << "kept until rebuilt, then built against no version";
}

}  // namespace
