/*
 * Saves, reloads and resets a session's resume context on disk, and tries files that are absent,
 * unreadable or impossible to write. Making a context with contextWithURL already reads its file,
 * so a test puts the disk in order first and then judges by the session held and the log. A
 * separate fixture without a paired watch checks that making the file manager ends the process.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "twinsync/core/XTDFileManager.h"
#include "twinsync/core/XTDResumeContext.h"
#include "twinsync/core/tests/XTDTestFixture.h"

namespace {

class XTDResumeContextTests : public XTDTestFixture {};

TEST_F(XTDResumeContextTests, StorageLivesInTheActiveWatchsPairingStore) {
    EXPECT_EQ(XTDFileManager::defaultManager()->storageURL().path(), storePath() + "/TwinSync/");
    EXPECT_EQ(XTDResumeContext::defaultURL().path(), storePath() + "/TwinSync/resumeContext.dat");
}

TEST_F(XTDResumeContextTests, SavedSessionReadsBackEqual) {
    auto context = XTDResumeContext::contextWithURL(XTDResumeContext::defaultURL());
    EXPECT_TRUE(log().contains("No resume context at"));
    EXPECT_FALSE(context->syncSession());
    auto s = session({info("a"), info("b", 30, std::string("com.app"))});
    context->setSyncSession(s);
    KQErrorRef error;
    ASSERT_TRUE(context->save(&error));
    EXPECT_FALSE(error);

    // A second context starts from the disk alone, so equality here proves the archive and not
    // shared memory.
    auto back = XTDResumeContext::contextWithURL(XTDResumeContext::defaultURL());
    EXPECT_TRUE(log().contains("Successfully unarchived resume context"));
    ASSERT_TRUE(back->syncSession());
    EXPECT_TRUE(back->syncSession()->isEqual(*s));
    EXPECT_EQ(back->URL().path(), context->URL().path());

    back->reset();
    EXPECT_FALSE(back->syncSession());
    EXPECT_FALSE(fileExists(back->URL().path()));
}

TEST_F(XTDResumeContextTests, ResetOfAMissingFileAndAMissingDirectoryAreFine) {
    // Nothing in this test creates deep/er, so the directory found below must come from making the
    // context.
    auto url = KQURL::fileURLWithPath(root() + "/deep/er/resume.dat");
    auto context = XTDResumeContext::contextWithURL(url);
    bool isDirectory = false;
    EXPECT_TRUE(KQFileManager::defaultManager()->fileExistsAtPath(root() + "/deep/er", &isDirectory));
    EXPECT_TRUE(isDirectory);
    context->reset();
    EXPECT_FALSE(context->syncSession());
}

TEST_F(XTDResumeContextTests, UnreadableFileCountsAsMissing) {
    writeFile(root() + "/ctx/resume.dat", "not an archive");
    auto context = XTDResumeContext::contextWithURL(KQURL::fileURLWithPath(root() + "/ctx/resume.dat"));
    EXPECT_FALSE(context->syncSession());
    EXPECT_TRUE(log().contains("No resume context at"));
}

TEST_F(XTDResumeContextTests, FailedSaveReportsItsError) {
    writeFile(root() + "/blocker", "a file where a folder should be");
    // The parent of resume.dat is a plain file, which no directory can replace, so the save has to
    // fail.
    auto context = XTDResumeContext::initWithURL(KQURL::fileURLWithPath(root() + "/blocker/resume.dat"));
    context->setSyncSession(session({info("a")}));
    KQErrorRef error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_TRUE(error);
}

class XTDFileManagerWithoutWatchTests : public KQTestEnvironment {};

TEST_F(XTDFileManagerWithoutWatchTests, NoPairingStorePathEndsTheProcessWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's stderr, hence the echoed log.
    EXPECT_EXIT(
        {
            log().setEcho(true);
            XTDFileManager::init();
        },
        ::testing::ExitedWithCode(0), "Fatal error: pairing store path was nil for XTDFileManager\\.");
}

}  // namespace
