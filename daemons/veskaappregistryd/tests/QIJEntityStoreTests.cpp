/*
 * Checks the store that keeps one folder per entity, together with its serializer, against real
 * files. The identifier block names the folder, and the serializer writes Application.dat and a
 * version mark into or onto it. The tests add entities through the store, change files or versions
 * behind its back, and read again with allEntities(), where the version and the readability of the
 * file decide what is returned.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "daemons/veskaappregistryd/QIJEntityStore.h"
#include "daemons/veskaappregistryd/tests/QIJTestSupport.h"
#include "platform/fs/KQFileManagerTesting.h"

namespace {

class QIJEntityStoreTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        directory = root() + "/Applications";
        serializer = QIJAppSerializer::applicationSerializer();
        // The block's result becomes the folder name. The cast gives null for an entity that is no
        // QIWApplication, so this store must be given applications alone.
        store = QIJEntityStore::initWithDirectorySerializerIdentifierBlock(directory, serializer, [](const QIJEntityRef& e) {
            return std::dynamic_pointer_cast<QIWApplication>(e)->applicationIdentifier();
        });
    }
    std::vector<std::string> stored() {
        std::vector<QIWApplicationRef> apps;
        for (const auto& e : store->allEntities()) apps.push_back(std::dynamic_pointer_cast<QIWApplication>(e));
        return QIJIdentifiers(apps);
    }
    std::shared_ptr<KQFileManager> fm = KQFileManager::defaultManager();
    std::string directory;
    std::shared_ptr<QIJAppSerializer> serializer;
    std::shared_ptr<QIJEntityStore> store;
};

TEST_F(QIJEntityStoreTest, AddWritesTheFileAndVersionOneAndReplacesAnExistingEntity) {
    EXPECT_TRUE(log().contains("Creating directory at location " + directory));
    auto first = QIJTestApp("com.a");
    first->setSequenceNumber(1);
    store->addEntity(first);
    const std::string folder = directory + "/com.a";
    EXPECT_EQ(fm->protectionClassOfItemAtPath(folder + "/Application.dat"), std::optional<std::string>("none"));
    // Version 1 is written as eight bytes, lowest first.
    EXPECT_EQ(fm->extendedAttributeAtPath(folder, "version"), (KQData{1, 0, 0, 0, 0, 0, 0, 0}));

    auto second = QIJTestApp("com.a", true);
    second->setSequenceNumber(2);
    store->addEntity(second);
    auto all = store->allEntities();
    ASSERT_EQ(all.size(), 1u);
    // Both apps map to the folder com.a, so the second takes the place of the first: one entity is
    // left, the hidden one with sequence number 2.
    EXPECT_TRUE(all[0]->isEqual(*second));

    store->removeEntity(second);
    EXPECT_FALSE(fm->fileExistsAtPath(folder));
    EXPECT_TRUE(store->allEntities().empty());
}

// Each folder stands for one case: current version, no version, newer version, no file, and an
// unreadable file. A plain file beside them must be ignored. Just the first two yield entities.
TEST_F(QIJEntityStoreTest, ReadingSkipsOtherVersionsPlainFilesAndEmptyFoldersAndMarksUnversionedOnes) {
    store->addEntity(QIJTestApp("com.kept"));
    store->addEntity(QIJTestApp("com.unmarked"));
    store->addEntity(QIJTestApp("com.newer"));
    // Unmarked: the attribute gone, the file readable.
    ::removexattr((directory + "/com.unmarked").c_str(), "user.version");
    serializer->setVersionForApplicationAtURL(2, directory + "/com.newer");
    fm->createDirectoryAtPath(directory + "/com.empty", false, {});
    fm->writeData(KQData{1, 2, 3}, directory + "/storeMetadata.dat");
    fm->createDirectoryAtPath(directory + "/com.damaged", false, {});
    fm->writeData(KQData{'x'}, directory + "/com.damaged/Application.dat");

    EXPECT_EQ(stored(), (std::vector<std::string>{"com.kept", "com.unmarked"}));
    // Reading writes too: a folder without a version gets version 1. That holds even for
    // com.empty, which yields no entity.
    EXPECT_EQ(serializer->versionForApplicationAtURL(directory + "/com.unmarked"), 1u);
    EXPECT_EQ(serializer->versionForApplicationAtURL(directory + "/com.empty"), 1u);
    EXPECT_EQ(serializer->versionForApplicationAtURL(directory + "/com.newer"), 2u);
    // Skipped data stays on disk. Neither the newer version nor the damaged file is deleted by
    // reading.
    EXPECT_TRUE(fm->fileExistsAtPath(directory + "/com.newer/Application.dat"));
    EXPECT_TRUE(fm->fileExistsAtPath(directory + "/com.damaged/Application.dat"));
    EXPECT_TRUE(log().contains("Failed to unarchive object"));
}

TEST_F(QIJEntityStoreTest, APersistWhoseErrorReferenceHoldsAnErrorWritesNothing) {
    const std::string folder = directory + "/com.a";
    fm->createDirectoryAtPath(folder, false, {});
    // An error already present on entry counts as a failure, so the call refuses before writing. A
    // null reference is refused in the same way.
    KQErrorRef error = KQError::make(KQBaseErrorDomain, 4);
    EXPECT_FALSE(serializer->persistObjectToDirectoryError(QIJTestApp("com.a"), folder, &error));
    EXPECT_FALSE(serializer->persistObjectToDirectoryError(QIJTestApp("com.a"), folder, nullptr));
    EXPECT_FALSE(fm->fileExistsAtPath(folder + "/Application.dat"));
    // 0 is the answer for a folder that has no version mark.
    EXPECT_EQ(serializer->versionForApplicationAtURL(folder), 0u);

    // The store's own path: a subfolder that cannot be made leaves nothing written.
    KQFileManagerTesting::failNextCallsWithErrno("createDirectoryAtPath", 1, EACCES);
    // The injected failure lasts for one call, so it is set after the first half has made its own
    // folder. The store then meets it when creating the subfolder for com.b.
    store->addEntity(QIJTestApp("com.b"));
    EXPECT_FALSE(fm->fileExistsAtPath(directory + "/com.b/Application.dat"));
    EXPECT_TRUE(log().contains("Error writing entity: com.b"));
}

TEST_F(QIJEntityStoreTest, ClearingAGoneFolderLogsAndStillLeavesAnEmptyOne) {
    store->addEntity(QIJTestApp("com.a"));
    store->clearStore();
    EXPECT_TRUE(log().contains("Resetting store directory"));
    EXPECT_EQ(*fm->contentsOfDirectoryAtPath(directory), std::vector<std::string>{});
    // With the folder gone, the delete inside clearStore() fails. That is logged, but the folder
    // must still be created again so that later inserts have a place to go.
    fm->removeItemAtPath(directory);
    store->clearStore();
    EXPECT_TRUE(log().contains("Error resetting application directory.  Couldn't delete - "));
    EXPECT_TRUE(fm->fileExistsAtPath(directory));
}

TEST_F(QIJEntityStoreTest, WithoutExtendedAttributesTheVersionLivesInASideFile) {
    KQFileManagerTesting::setExtendedAttributesRefused(true);
    store->addEntity(QIJTestApp("com.a"));
    EXPECT_EQ(serializer->versionForApplicationAtURL(directory + "/com.a"), 1u);
    serializer->setVersionForApplicationAtURL(2, directory + "/com.a");
    // The side file has to be honoured when reading as well: after version 2 is set, the entity is
    // skipped just as with an attribute.
    EXPECT_TRUE(store->allEntities().empty());
    KQFileManagerTesting::setExtendedAttributesRefused(false);
}

}  // namespace
