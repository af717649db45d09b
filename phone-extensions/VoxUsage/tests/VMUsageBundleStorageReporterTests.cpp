/*
 * Checks the storage reporter against a test voicemail server and the real bytes in a temporary
 * store, then checks the folder measurement it rests on. The usage tests add voicemails through
 * the server, build a reporter and compare its answers with an independent walk of the folder. The
 * last fixture calls WXRecursiveSize directly to pin down links and error codes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "phone-extensions/VoxUsage/VMUsageBundleStorageReporter.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VMTestVoicemailServer.h"

namespace fs = std::filesystem;

namespace {

class VoicemailUsageTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(VM_TEST_VOX_USAGE_BUNDLE));
        server = VMTestVoicemailServer::install();
    }
    // The identifier doubles as the date, so voicemails with different identifiers also get
    // different dates.
    void addVoicemail(uint64_t id, size_t bytes) {
        VMStoreRecord r;
        r.identifier = id;
        r.date = KQDate(double(id));
        server->addVoicemail(r, std::string(bytes, 'a'));
    }
    // Every regular file under the store folder, as a user would add them up.
    static uint64_t bytesOnDisk() {
        uint64_t total = 0;
        for (auto& entry : fs::recursive_directory_iterator(VMStore::directoryPath()))
            if (entry.is_regular_file() && !entry.is_symlink()) total += entry.file_size();
        return total;
    }
    std::shared_ptr<VMUsageBundleStorageReporter> reporter() {
        auto made = VMUsageBundleStorageReporter::init();
        // Lets queued work finish before a test asks anything: size() is 0 for as long as the
        // manager lists no voicemails.
        runUntilIdle();
        return made;
    }
    std::shared_ptr<VMTestVoicemailServer> server;
};

TEST_F(VoicemailUsageTest, OneAppWithOneCategoryOfTheMeasuredSize) {
    addVoicemail(1, 1200);
    addVoicemail(2, 800);
    auto usage = reporter();
    auto apps = usage->usageBundleApps();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0]->bundleIdentifier, "com.orvane.callwright");
    EXPECT_EQ(apps[0]->name, "Voicemail");
    EXPECT_EQ(apps[0]->totalSize, static_cast<float>(bytesOnDisk()));
    // The two recordings alone make 1200 + 800 = 2000 bytes; whatever else the store keeps in its
    // folder comes on top.
    EXPECT_GE(apps[0]->totalSize, 2000);
    ASSERT_EQ(apps[0]->categories.size(), 1u);
    auto category = apps[0]->categories[0];
    EXPECT_EQ(category->identifier, "com.orvane.callwright");
    EXPECT_EQ(category->name, "Voicemails");
    EXPECT_EQ(category->usageBundleApp(), apps[0]);
    EXPECT_EQ(usage->sizeForCategory(category), apps[0]->totalSize);
    EXPECT_EQ(usage->sizeForCategory(nullptr), apps[0]->totalSize);
    EXPECT_FALSE(usage->allowDeletionForCategory(category));
    EXPECT_FALSE(usage->allowDeletionForCategory(nullptr));

    // Measured again on every question.
    addVoicemail(3, 500);
    runUntilIdle();
    EXPECT_EQ(usage->size(), bytesOnDisk());
}

TEST_F(VoicemailUsageTest, NoVoicemailsOrAFailedMeasurementIsZero) {
    // Files remain, but the mailbox is empty.
    writeFile("/var/owner/Library/Voicemail/7.amr", std::string(4000, 'a'));
    // 4000 bytes lie in the folder, yet the answer is 0, because the manager's empty list ends
    // size() before it measures.
    EXPECT_EQ(reporter()->size(), 0u);

    addVoicemail(1, 100);
    auto usage = reporter();
    // A nonzero size first shows that the zero further down comes from the injected failure and
    // not from an empty mailbox.
    ASSERT_GT(usage->size(), 0u);
    // One call is set to fail, and the next size() uses it up. The comparison after that measures
    // normally on both sides.
    KQFileManagerTesting::failNextCallsWithErrno("sizeOfDirectory", 1, EACCES);
    EXPECT_EQ(usage->size(), 0u);
    EXPECT_EQ(usage->usageBundleApps()[0]->totalSize, usage->size());
}

TEST_F(VoicemailUsageTest, LargeTotalsKeepTwentyFourSignificantBits) {
    addVoicemail(1, 0);
    // With an empty recording, base is what the store's other files take. Growing the recording to
    // 2^24 + 1 - base then brings the whole folder to exactly 16777217 bytes.
    uint64_t base = bytesOnDisk();
    // A sparse file: its length counts, not its blocks.
    fs::resize_file(VMStore::audioPathForIdentifier(1), (uint64_t(1) << 24) + 1 - base);
    auto usage = reporter();
    EXPECT_EQ(usage->size(), (uint64_t(1) << 24) + 1);
    // 16777217 needs 25 significant bits and a float holds 24, so it rounds to the even neighbour,
    // 16777216.
    EXPECT_EQ(usage->sizeForCategory(nullptr), double(uint64_t(1) << 24));
}

class RecursiveSizeTest : public KQTestEnvironment {};

TEST_F(RecursiveSizeTest, CountsRegularFilesFollowsNoLinkAndRefusesALinkInPlace) {
    writeFile("/var/owner/Outside/big.bin", std::string(5000, 'b'));
    writeFile("/var/owner/Box/a.amr", std::string(300, 'a'));
    writeFile("/var/owner/Box/Greetings/g.amr", std::string(20, 'g'));
    fs::create_symlink(pathUnderRoot("/var/owner/Outside/big.bin"), pathUnderRoot("/var/owner/Box/link.amr"));
    fs::create_directory_symlink(pathUnderRoot("/var/owner/Outside"), pathUnderRoot("/var/owner/Box/Outside"));
    uint64_t total = 0;
    EXPECT_EQ(WXRecursiveSize("/var/owner/Box", &total), 0);
    // 300 + 20 = 320: the nested folder counts, while the 5000 bytes reachable through the file
    // link and the folder link do not.
    EXPECT_EQ(total, 320u);

    fs::create_directory_symlink(pathUnderRoot("/var/owner/Outside"), pathUnderRoot("/var/owner/Linked"));
    // A marker value: still finding 7 after the three failing calls shows that an error leaves the
    // caller's total untouched.
    total = 7;
    EXPECT_EQ(WXRecursiveSize("/var/owner/Linked", &total), ELOOP);
    EXPECT_EQ(WXRecursiveSize("/var/owner/Missing", &total), ENOENT);
    EXPECT_EQ(WXRecursiveSize("/var/owner/Box/a.amr", &total), ENOTDIR);
    EXPECT_EQ(total, 7u);
}

}  // namespace
