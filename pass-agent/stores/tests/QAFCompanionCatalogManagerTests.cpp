#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pass-agent/stores/QAFCompanionCatalogManager.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class CatalogManagerTest : public KQTestEnvironment {
protected:
    static std::shared_ptr<QKCatalog> catalog(std::vector<std::vector<std::string>> groups) {
        return QKCatalog::initWithGroups(std::move(groups));
    }
    static struct stat statOf(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st;
    }
};

TEST_F(CatalogManagerTest, AnswersNewOnlyForAChangedCatalog) {
    auto manager = QAFCompanionCatalogManager::init();
    const std::string path = manager->archiveFileName();
    EXPECT_EQ(path, QAFHomeDirectoryPath() + "/Catalog.archive");

    EXPECT_FALSE(manager->needsUpdateForNewCatalog(nullptr));  // none held, none given
    EXPECT_FALSE(fileExists(path));

    EXPECT_TRUE(manager->needsUpdateForNewCatalog(catalog({{"A", "B"}})));
    EXPECT_TRUE(log().containsLine("Notice: Writing out new Catalog.archive to: " + path));
    ASSERT_TRUE(fileExists(path));
    EXPECT_TRUE(QAFSecureUnarchiveObject<QKCatalog>(*KQFileManager::defaultManager()->contentsAtPath(path)));

    // An equal catalog is not written again.
    const struct stat before = statOf(path);
    EXPECT_FALSE(manager->needsUpdateForNewCatalog(catalog({{"A", "B"}})));
    const struct stat after = statOf(path);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);

    // A new one replaces the file (a new inode: temporary file, then rename).
    EXPECT_TRUE(manager->needsUpdateForNewCatalog(catalog({{"B", "A"}})));
    EXPECT_NE(statOf(path).st_ino, before.st_ino);
    EXPECT_TRUE(manager->currentCatalog()->isEqual(*catalog({{"B", "A"}})));

    EXPECT_TRUE(manager->needsUpdateForNewCatalog(nullptr));  // one held, none given
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(manager->currentCatalog());
}

TEST_F(CatalogManagerTest, RestartReadsTheArchiveBackAndACorruptOneCountsAsNone) {
    ASSERT_TRUE(QAFCompanionCatalogManager::init()->needsUpdateForNewCatalog(catalog({{"A"}})));
    auto restarted = QAFCompanionCatalogManager::init();
    ASSERT_TRUE(restarted->currentCatalog());
    EXPECT_FALSE(restarted->needsUpdateForNewCatalog(catalog({{"A"}})));

    for (const std::string& junk : {std::string("not an archive"), std::string()}) {
        writeFile(restarted->archiveFileName(), junk);
        auto corrupt = QAFCompanionCatalogManager::init();
        EXPECT_FALSE(corrupt->currentCatalog());
        EXPECT_TRUE(corrupt->needsUpdateForNewCatalog(catalog({{"A"}})));
    }
    // An archive of something else is no catalog either.
    writeFile(restarted->archiveFileName(), *QAFSecureArchiveObject(KQArray{"A"}));
    EXPECT_FALSE(QAFCompanionCatalogManager::init()->currentCatalog());
}

}  // namespace
