/*
 * Exercises the deleter that moves a store's synced data into a quarantine directory, moves it
 * back or deletes it. The paths come from a description plist that the fixture writes, and the
 * passes run on files below the test root. Each pass uses a new deleter, so what one pass leaves
 * for the next exists on disk alone, as it would after a restart. The tests then compare file
 * contents at the source and in quarantine, including name clashes, failed moves and symbolic
 * links.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry-privileged/VXSyncDataDeleter.h"

namespace fs = std::filesystem;

namespace {

const KQUUID kStore = *KQUUID::initWithUUIDString("9F2C4E1A-7B3D-4C5E-8F60-112233445566");
const std::string kStorePath = "/var/owner/Library/DeviceRegistry/9F2C4E1A-7B3D-4C5E-8F60-112233445566";
// The existence of this directory is the sign that a quarantine is in place: quarantine does
// nothing when it is there, and unquarantine does nothing when it is not.
const std::string kBase = kStorePath + "/MigrationQuarantine";

class VXSyncDataDeleterTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // OwnerLibrary entries are relative to /var/owner/Library and PairingStorePath entries to
        // the store's own directory. B/x is described but not created, so the default setup has
        // one missing source.
        describe({{"com.test.a", KQDictionary{{"OwnerLibrary", KQArray{"A/b.db", "A/dir"}},
                                              {"PairingStorePath", KQArray{"sync/a.plist"}}}},
                  {"com.test.b", KQDictionary{{"OwnerLibrary", KQArray{"B/x"}}}}});
        writeFile("/var/owner/Library/A/b.db", "b");
        writeFile("/var/owner/Library/A/dir/inner", "inner");
        writeFile(kStorePath + "/sync/a.plist", "a");
    }

    // Replaces the whole description. It has to be called before a deleter is created, because the
    // job's item list is already there to read once the deleter has been made.
    void describe(const KQDictionary& services) {
        std::string path = pathUnderRoot(VXSyncDataDeleter::deleterDataDescriptionPath());
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"Services", services}}, path));
    }

    static std::vector<std::string> sources(const std::shared_ptr<VXSyncDataDeleter>& deleter) {
        std::vector<std::string> out;
        for (const auto& item : deleter->job()->items()) out.push_back(item->sourcePath());
        return out;
    }

    using Pass = void (VXSyncDataDeleter::*)(const std::function<void(KQErrorRef)>&);
    // One pass of a fresh deleter; its completion must run exactly once.
    static KQErrorRef runPass(Pass pass, const std::optional<KQSet>& services) {
        // The count is checked without running any queue, so the completion has to run before the
        // pass returns.
        KQErrorRef result;
        int calls = 0;
        // A null service set stands for all described services. Nothing is carried over from an
        // earlier deleter, so unquarantine has to find its items from the description and the
        // disk.
        auto deleter = VXSyncDataDeleter::initWithStoreUUIDServices(kStore, services);
        ((*deleter).*pass)([&](KQErrorRef e) {
            result = e;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return result;
    }
    static KQErrorRef quarantine(const std::optional<KQSet>& services = std::nullopt) {
        return runPass(&VXSyncDataDeleter::quarantineDataWithCompletion, services);
    }
    static KQErrorRef unquarantine(const std::optional<KQSet>& services = std::nullopt) {
        return runPass(&VXSyncDataDeleter::unquarantineDataWithCompletion, services);
    }
    static void deleteQuarantine() {
        int calls = 0;
        VXSyncDataDeleter::initWithStoreUUIDServices(kStore, std::nullopt)->deleteQuarantinedDataWithCompletion([&] {
            ++calls;
        });
        EXPECT_EQ(calls, 1);
    }
    std::string quarantined(const std::string& source) const {
        // Repeats the deleter's naming rule: /var/owner/Library/A/b.db becomes
        // _var_owner_Library_A_b.db. The rule cannot be reversed, since a slash and an underscore
        // give the same character.
        std::string flat = source;
        for (char& c : flat)
            if (c == '/') c = '_';
        return kBase + "/" + flat;
    }
};

TEST_F(VXSyncDataDeleterTest, TheJobListsEveryServicesPathsOrOnlyTheGivenOnes) {
    auto all = VXSyncDataDeleter::initWithStoreUUIDServices(kStore, std::nullopt);
    EXPECT_EQ(all->job()->pairingStoreUUID(), kStore);
    // The order is checked as well: service by service, with OwnerLibrary before PairingStorePath.
    // Later passes work through this list, so the order decides which item wins a name clash.
    EXPECT_EQ(sources(all), (std::vector<std::string>{"/var/owner/Library/A/b.db", "/var/owner/Library/A/dir",
                                                      kStorePath + "/sync/a.plist", "/var/owner/Library/B/x"}));
    EXPECT_EQ(all->job()->items()[0]->quarantinePath(), "_var_owner_Library_A_b.db");
    EXPECT_TRUE(log().contains("Read plist /System/Share/PrivateLibraries/VeskaRegistry.library/DeleterDataDescription.plist"));

    // An unknown service adds no item and does not fail the others.
    auto some = VXSyncDataDeleter::initWithStoreUUIDServices(kStore, KQSet{"com.test.b", "com.test.unknown"});
    EXPECT_EQ(sources(some), std::vector<std::string>{"/var/owner/Library/B/x"});

    auto item = VXSyncDataDeleterQuarantineJobItem::initWithSourcePath("/var/owner/Library/X/Y");
    EXPECT_EQ(item->quarantinePath(), "_var_owner_Library_X_Y");

    std::remove(pathUnderRoot(VXSyncDataDeleter::deleterDataDescriptionPath()).c_str());
    // Without a description the job is empty, so the deleter can still be created but has nothing
    // to move.
    EXPECT_TRUE(VXSyncDataDeleter::initWithStoreUUIDServices(kStore, std::nullopt)->job()->items().empty());
}

TEST_F(VXSyncDataDeleterTest, QuarantineRoundTripRestoresEveryItemAndRemovesTheBase) {
    EXPECT_EQ(quarantine(), nullptr);
    EXPECT_FALSE(fileExists("/var/owner/Library/A/b.db"));
    EXPECT_EQ(readFile(quarantined("/var/owner/Library/A/b.db")), "b");
    EXPECT_EQ(readFile(quarantined("/var/owner/Library/A/dir") + "/inner"), "inner");
    EXPECT_EQ(readFile(quarantined(kStorePath + "/sync/a.plist")), "a");
    EXPECT_TRUE(log().containsLine("Source path /var/owner/Library/B/x does not exist"));

    // Once quarantined, a second pass moves nothing.
    writeFile("/var/owner/Library/A/b.db", "new since");
    EXPECT_EQ(quarantine(), nullptr);
    EXPECT_TRUE(log().containsLine("Quarantine base path " + kBase + " already exists"));
    EXPECT_EQ(readFile("/var/owner/Library/A/b.db"), "new since");
    EXPECT_EQ(readFile(quarantined("/var/owner/Library/A/b.db")), "b");

    // The re-created source gives way to the quarantined item.
    EXPECT_EQ(unquarantine(), nullptr);
    // Unquarantine replaces the "new since" file with the older quarantined "b"; whatever was
    // written at the source in the meantime is lost.
    EXPECT_EQ(readFile("/var/owner/Library/A/b.db"), "b");
    EXPECT_EQ(readFile("/var/owner/Library/A/dir/inner"), "inner");
    EXPECT_EQ(readFile(kStorePath + "/sync/a.plist"), "a");
    // B/x was missing when the quarantine was made, so it is missing there too. That is logged and
    // does not count as an error, which allows the base to be removed at the end.
    EXPECT_TRUE(log().containsLine("Quarantine path " + quarantined("/var/owner/Library/B/x") + " does not exist"));
    EXPECT_FALSE(fileExists(kBase));
}

TEST_F(VXSyncDataDeleterTest, AServicesSubsetTakesOnlyThoseServicesAndDeleteRemovesTheBase) {
    writeFile("/var/owner/Library/B/x", "x");
    EXPECT_EQ(quarantine(KQSet{"com.test.b"}), nullptr);
    EXPECT_EQ(readFile(quarantined("/var/owner/Library/B/x")), "x");
    EXPECT_TRUE(fileExists("/var/owner/Library/A/b.db"));
    deleteQuarantine();
    EXPECT_FALSE(fileExists(kBase));
    // The file was moved and not copied, so deleting the quarantine removes the last copy of it.
    EXPECT_FALSE(fileExists("/var/owner/Library/B/x"));
    EXPECT_TRUE(fileExists("/var/owner/Library/A/b.db"));
}

// With no base present both operations succeed without touching the sources, so they can be
// repeated.
TEST_F(VXSyncDataDeleterTest, AStoreWithoutQuarantineIsLeftAsItIs) {
    EXPECT_EQ(unquarantine(), nullptr);
    EXPECT_TRUE(log().containsLine("No quarantine base path " + kBase));
    deleteQuarantine();
    EXPECT_TRUE(fileExists("/var/owner/Library/A/b.db"));
    EXPECT_TRUE(fileExists(kStorePath + "/sync/a.plist"));
    EXPECT_FALSE(fileExists(kBase));
}

TEST_F(VXSyncDataDeleterTest, TwoSourcesWithOneQuarantineNameKeepBoth) {
    // Both paths flatten to _var_owner_Library_X_b_c, so they compete for one place in quarantine.
    describe({{"com.test.c", KQDictionary{{"OwnerLibrary", KQArray{"X/b_c", "X_b/c"}}}}});
    writeFile("/var/owner/Library/X/b_c", "first");
    writeFile("/var/owner/Library/X_b/c", "second");
    KQErrorRef error = quarantine();
    ASSERT_TRUE(error);
    // The second move must fail and not overwrite: replacing the file would lose "first", whose
    // source is already gone.
    EXPECT_EQ(error->code(), KQFileWriteFileExistsError);
    EXPECT_EQ(readFile(quarantined("/var/owner/Library/X/b_c")), "first");
    EXPECT_EQ(readFile("/var/owner/Library/X_b/c"), "second");
    // A restart's unquarantine finds the first item under the shared name.
    EXPECT_EQ(unquarantine(), nullptr);
    EXPECT_EQ(readFile("/var/owner/Library/X/b_c"), "first");
    // The first item has moved back by the time the second is looked up, so the shared name no
    // longer exists and X_b/c is left alone.
    EXPECT_EQ(readFile("/var/owner/Library/X_b/c"), "second");
}

TEST_F(VXSyncDataDeleterTest, WhatCannotBeMovedBackStaysInTheKeptBase) {
    ASSERT_EQ(quarantine(), nullptr);
    // Removes the parent directory of both A items, so moving them back has nowhere to go.
    fs::remove_all(pathUnderRoot("/var/owner/Library/A"));  // the way back is gone
    KQErrorRef error = unquarantine();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KQFileNoSuchFileError);
    // The A items come before this one in the job, so the pass carries on after a failed item and
    // reports the error at the end.
    EXPECT_EQ(readFile(kStorePath + "/sync/a.plist"), "a");
    // The base has to stay when an item could not be returned, because it holds the last copy of
    // that item.
    EXPECT_EQ(readFile(quarantined("/var/owner/Library/A/b.db")), "b");
    EXPECT_EQ(readFile(quarantined("/var/owner/Library/A/dir") + "/inner"), "inner");
}

TEST_F(VXSyncDataDeleterTest, PlantedLinksAreNeverFollowed) {
    // These files stand outside the store and must read "victim" at the end, whichever path a link
    // offers to reach them.
    writeFile("/outside/sync/a.plist", "victim");
    writeFile("/outside/q/keep", "victim");
    fs::remove_all(pathUnderRoot(kStorePath + "/sync"));
    fs::create_directory_symlink(pathUnderRoot("/outside/sync"), pathUnderRoot(kStorePath + "/sync"));

    // A source behind a link counts as missing.
    EXPECT_EQ(quarantine(), nullptr);
    EXPECT_EQ(readFile("/outside/sync/a.plist"), "victim");
    EXPECT_FALSE(fileExists(quarantined(kStorePath + "/sync/a.plist")));
    // Brings the A files back and removes the real base, so that a link can take its place for the
    // second half.
    EXPECT_EQ(unquarantine(), nullptr);

    // A quarantine base that is a link: nothing goes through it, removing it removes the link.
    fs::create_directory_symlink(pathUnderRoot("/outside/q"), pathUnderRoot(kBase));
    EXPECT_EQ(quarantine(), nullptr);
    // A link in place of the base counts as an existing quarantine, so no source is moved.
    EXPECT_TRUE(fileExists("/var/owner/Library/A/b.db"));
    EXPECT_EQ(unquarantine(), nullptr);
    EXPECT_FALSE(fs::is_symlink(pathUnderRoot(kBase)));
    fs::create_directory_symlink(pathUnderRoot("/outside/q"), pathUnderRoot(kBase));
    deleteQuarantine();
    EXPECT_FALSE(fs::is_symlink(pathUnderRoot(kBase)));
    // Removing the base takes away the link itself; a recursive delete that followed it would have
    // removed this file.
    EXPECT_EQ(readFile("/outside/q/keep"), "victim");
    EXPECT_EQ(readFile("/outside/sync/a.plist"), "victim");
}

}  // namespace
