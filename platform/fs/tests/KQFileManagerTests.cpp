/*
 * Tests the file manager against a real folder under a temporary root: writing, copying, moving,
 * linking, attributes and the errors these report. Results are checked through the manager and,
 * where its own view is not enough, with plain stat, chmod and symlink calls. Failures that are
 * hard to provoke on a real disk are injected through KQFileManagerTesting, whose switches are
 * static and so must be used up or turned back before a test ends. The last test gives a manager a
 * delegate that decides whether a failed move goes on.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/core/KQAssert.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/fs/tests/KQTempRootFixture.h"

namespace {

class KQFileManagerTest : public KQTempRootFixture {
protected:
    std::shared_ptr<KQFileManager> fm = KQFileManager::defaultManager();
};

TEST_F(KQFileManagerTest, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
    std::string path = under("state.plist");
    ASSERT_TRUE(fm->writeData(KQDataWithString("first version"), path, KQDataWritingAtomic));
    // The second text is shorter than the first, so bytes left over from the old file would show
    // in the comparison.
    ASSERT_TRUE(fm->writeData(KQDataWithString("v2"), path, KQDataWritingAtomic));
    EXPECT_EQ(KQStringWithData(*fm->contentsAtPath(path)), "v2");
    // The listing must hold exactly this one name, which also rules out a leftover temporary file.
    EXPECT_EQ(*fm->contentsOfDirectoryAtPath(root()), std::vector<std::string>{"state.plist"});
}

TEST_F(KQFileManagerTest, ReplacingKeepsTheFileMode) {
    std::string path = under("secret");
    ASSERT_TRUE(fm->writeData(KQDataWithString("a"), path));
    // The mode is set by hand to one that a plain write need not produce. The second write then
    // has to carry it over from the file it replaces, or private data would become readable to
    // others.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(fm->writeData(KQDataWithString("b"), path));
    EXPECT_EQ(fm->attributesOfItemAtPath(path)->get(KQFilePosixPermissions).integerValue(), 0600);
}

TEST_F(KQFileManagerTest, WithoutOverwritingRefusesAnExistingFile) {
    std::string path = under("once");
    // The option does not stop the first write, because nothing is there yet.
    ASSERT_TRUE(fm->writeData(KQDataWithString("kept"), path, KQDataWritingWithoutOverwriting));
    KQErrorRef error;
    EXPECT_FALSE(fm->writeData(KQDataWithString("lost"), path, KQDataWritingWithoutOverwriting, &error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(KQBaseErrorDomain, KQFileWriteFileExistsError));
    EXPECT_EQ(KQStringWithData(*fm->contentsAtPath(path)), "kept");
    // The refused write leaves no partial or temporary file beside the kept one.
    EXPECT_EQ(fm->contentsOfDirectoryAtPath(root())->size(), 1u);
}

TEST_F(KQFileManagerTest, ErrorsCarryMappedCodePathAndPosixCause) {
    std::string missing = under("missing");
    KQErrorRef error;
    EXPECT_FALSE(fm->removeItemAtPath(missing, &error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(KQBaseErrorDomain, KQFileNoSuchFileError));
    EXPECT_EQ(error->userInfo().get(KQFilePathErrorKey).stringValue(), missing);
    // The error has two layers: the outer one carries the platform's code and the path, the inner
    // one the errno value, here ENOENT.
    ASSERT_TRUE(error->underlyingError());
    EXPECT_TRUE(error->underlyingError()->is(KQPOSIXErrorDomain, ENOENT));

    // Reset so that the error of the previous call cannot satisfy the next check.
    error.reset();
    EXPECT_FALSE(fm->writeData({}, under("no/such/dir/file"), 0, &error));
    EXPECT_TRUE(error && error->is(KQBaseErrorDomain, KQFileNoSuchFileError));

    error.reset();
    ASSERT_TRUE(fm->createDirectoryAtPath(under("d"), false, {}));
    // Without intermediates an existing directory is an error. With them, as the next test shows,
    // it is accepted.
    EXPECT_FALSE(fm->createDirectoryAtPath(under("d"), false, {}, &error));
    EXPECT_TRUE(error && error->is(KQBaseErrorDomain, KQFileWriteFileExistsError));
    // The error is not reset here. It still holds the "file exists" code, so finding the "no such
    // file" code proves that it was replaced.
    EXPECT_FALSE(fm->contentsAtPath(under("nothing"), &error));
    EXPECT_TRUE(error->is(KQBaseErrorDomain, KQFileNoSuchFileError));
}

TEST_F(KQFileManagerTest, CreatesIntermediateDirectoriesWithPermissions) {
    std::string deep = under("a/b/c");
    // The mode is octal, hence the leading zero. An owner name in the attributes does not make the
    // call fail.
    KQDictionary attributes{{KQFilePosixPermissions, 0750}, {KQFileOwnerAccountName, "owner"}};
    ASSERT_TRUE(fm->createDirectoryAtPath(deep, true, attributes));
    // The mode applies to each level that was created, not just to the last one.
    for (const char* p : {"a", "a/b", "a/b/c"}) {
        bool isDirectory = false;
        ASSERT_TRUE(fm->fileExistsAtPath(under(p), &isDirectory)) << p;
        EXPECT_TRUE(isDirectory);
        EXPECT_EQ(fm->attributesOfItemAtPath(under(p))->get(KQFilePosixPermissions).integerValue(), 0750) << p;
    }
    // Existing levels are fine with intermediates; a file in the way is not.
    EXPECT_TRUE(fm->createDirectoryAtPath(deep, true, {}));
    ASSERT_TRUE(fm->writeData({}, under("file")));
    // "file" is a regular file, so nothing can be created below it, even with intermediates.
    EXPECT_FALSE(fm->createDirectoryAtPath(under("file/sub"), true, {}));
}

TEST_F(KQFileManagerTest, ProtectionClassIsRecordedWithTheFile) {
    struct Case {
        KQFileProtection protection;
        const char* name;
    };
    const Case cases[] = {{KQFileProtection::None, "none"},
                          {KQFileProtection::Complete, "complete"},
                          {KQFileProtection::CompleteUntilFirstUserAuthentication,
                           "completeUntilFirstUserAuthentication"}};
    // The name serves both as the file's name and as the recorded text expected for it.
    for (const auto& c : cases) {
        std::string path = under(c.name);
        ASSERT_TRUE(fm->writeData(KQDataWithString("x"), path, KQDataWritingOptionForProtection(c.protection)));
        EXPECT_EQ(KQFileManagerTesting::protectionClassOfItemAtPath(path), c.name);
    }
    ASSERT_TRUE(fm->writeData(KQDataWithString("x"), under("plain")));
    // Without a protection option nothing is recorded. That differs from None, which is recorded
    // as "none".
    EXPECT_EQ(KQFileManagerTesting::protectionClassOfItemAtPath(under("plain")), std::nullopt);
}

TEST_F(KQFileManagerTest, InjectedFailuresHitOnlyTheNamedOperationAndRunOut) {
    // Two failures are queued for writeData. The directory calls inside the loop succeed and use
    // up none of them, and the third write goes through.
    KQFileManagerTesting::failNextCallsWithErrno("writeData", 2, ENOSPC);
    std::string path = under("f");
    for (int i = 0; i < 2; ++i) {
        KQErrorRef error;
        EXPECT_FALSE(fm->writeData(KQDataWithString("x"), path, 0, &error));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->is(KQBaseErrorDomain, KQFileWriteOutOfSpaceError));
        EXPECT_TRUE(fm->createDirectoryAtPath(under("d" + std::to_string(i)), false, {}));
    }
    // An injected failure leaves nothing on disk.
    EXPECT_FALSE(fm->fileExistsAtPath(path));
    EXPECT_TRUE(fm->writeData(KQDataWithString("x"), path));

    auto custom = KQError::make("TestDomain", 7);
    // A ready-made error can be queued too. The caller gets that error and not a mapped one, and
    // the file stays in place.
    KQFileManagerTesting::failNextCalls("removeItemAtPath", 1, custom);
    KQErrorRef error;
    EXPECT_FALSE(fm->removeItemAtPath(path, &error));
    EXPECT_EQ(error, custom);
    EXPECT_TRUE(fm->fileExistsAtPath(path));
    EXPECT_EQ(KQFileManagerTesting::pendingFailures("removeItemAtPath"), 0);

    // Assertions are made to throw so that the test can catch one. The misspelt operation name is
    // deliberate: a name that matches no operation trips an assertion instead of queueing a
    // failure that would never occur. The switch is turned off again for the tests that follow.
    kq::detail::setAssertionsThrow(true);
    EXPECT_THROW(KQFileManagerTesting::failNextCallsWithErrno("writeDta", 1, EIO), KQAssertionFailure);
    kq::detail::setAssertionsThrow(false);
}

TEST_F(KQFileManagerTest, CopyMoveAndLinkRefuseAnExistingDestination) {
    ASSERT_TRUE(fm->createDirectoryAtPath(under("src/sub"), true, {}));
    ASSERT_TRUE(fm->writeData(KQDataWithString("12345"), under("src/sub/a")));
    ASSERT_TRUE(fm->writeData(KQDataWithString("678"), under("src/b")));
    ASSERT_TRUE(fm->writeData(KQDataWithString("taken"), under("taken")));

    ASSERT_TRUE(fm->copyItemAtPath(under("src"), under("copy")));
    EXPECT_EQ(KQStringWithData(*fm->contentsAtPath(under("copy/sub/a"))), "12345");
    // 5 bytes in sub/a and 3 in b make 8; the directories themselves add nothing.
    EXPECT_EQ(fm->sizeOfDirectory(under("copy")), 8u);

    ASSERT_TRUE(fm->moveItemAtPath(under("copy"), under("moved")));
    EXPECT_FALSE(fm->fileExistsAtPath(under("copy")));
    ASSERT_TRUE(fm->linkItemAtPath(under("moved/b"), under("hard")));
    struct stat a, b;
    ASSERT_EQ(::stat(under("moved/b").c_str(), &a), 0);
    ASSERT_EQ(::stat(under("hard").c_str(), &b), 0);
    // Equal inode numbers show that both names lead to one file, not to a copy.
    EXPECT_EQ(a.st_ino, b.st_ino);

    // The three operations share one signature, so a single loop over member pointers checks that
    // each refuses a taken destination with the same code.
    for (auto op : {&KQFileManager::copyItemAtPath, &KQFileManager::moveItemAtPath, &KQFileManager::linkItemAtPath}) {
        KQErrorRef error;
        EXPECT_FALSE(((*fm).*op)(under("src/b"), under("taken"), &error));
        EXPECT_TRUE(error && error->is(KQBaseErrorDomain, KQFileWriteFileExistsError));
    }
    EXPECT_EQ(KQStringWithData(*fm->contentsAtPath(under("taken"))), "taken");
}

TEST_F(KQFileManagerTest, AttributesDescribeTheItemItself) {
    ASSERT_TRUE(fm->writeData(KQDataWithString("abc"), under("f")));
    // Made with the system call, so the test does not depend on the manager's own way of creating
    // links.
    ASSERT_EQ(::symlink(under("f").c_str(), under("l").c_str()), 0);
    auto file = *fm->attributesOfItemAtPath(under("f"));
    EXPECT_EQ(file.get(KQFileSize).unsignedValue(), 3u);
    EXPECT_EQ(file.get(KQFileType).stringValue(), KQFileTypeRegular);
    // The difference is taken without its sign and given an hour of slack, so small clock
    // differences do not matter.
    EXPECT_LT(std::abs(file.get(KQFileModificationDate).dateValue().timeIntervalSinceNow()), 3600);
    // The link is described as a link; following it would give the type of "f" instead.
    EXPECT_EQ(fm->attributesOfItemAtPath(under("l"))->get(KQFileType).stringValue(), KQFileTypeSymbolicLink);
    EXPECT_EQ(fm->attributesOfItemAtPath(root())->get(KQFileType).stringValue(), KQFileTypeDirectory);

    // Removing the link leaves its target.
    ASSERT_TRUE(fm->removeItemAtPath(under("l")));
    EXPECT_TRUE(fm->fileExistsAtPath(under("f")));
}

TEST_F(KQFileManagerTest, UniqueAndTemporaryDirectoriesLieWhereAsked) {
    std::string tmp = fm->temporaryDirectory();
    EXPECT_EQ(tmp, root() + "/tmp");
    bool isDirectory = false;
    // The temporary directory already exists when its path is handed out, so callers can create
    // things in it at once.
    EXPECT_TRUE(fm->fileExistsAtPath(tmp, &isDirectory) && isDirectory);

    // The trailing XXXXXX is replaced with a different text on each call, so the same template can
    // be used again. A path without it is refused.
    auto one = fm->createUniqueDirectory(tmp + "/job.XXXXXX");
    auto two = fm->createUniqueDirectory(tmp + "/job.XXXXXX");
    ASSERT_TRUE(one && two);
    EXPECT_NE(*one, *two);
    EXPECT_TRUE(one->starts_with(tmp + "/job."));
    EXPECT_FALSE(fm->createUniqueDirectory(tmp + "/no-template"));
}

}  // namespace

namespace {

class KQFileManagerLinkTest : public KQTempRootFixture {
protected:
    std::shared_ptr<KQFileManager> fm = KQFileManager::defaultManager();
};

TEST_F(KQFileManagerLinkTest, SymbolicLinksPointOnlyUnderTheRoot) {
    ASSERT_TRUE(fm->createDirectoryAtPath(under("target"), true, {}));
    // The target is cleaned up as text: no folder "a" exists here, yet "a/../target" becomes
    // "target", and that cleaned path is what the link stores.
    ASSERT_TRUE(fm->createSymbolicLinkAtPath(under("link"), under("a/../target")));
    EXPECT_EQ(fm->destinationOfSymbolicLinkAtPath(under("link")), under("target"));
    EXPECT_EQ(fm->attributesOfItemAtPath(under("link"))->get(KQFileType).stringValue(), KQFileTypeSymbolicLink);
    // Refused are a path elsewhere, a relative one, one that climbs out of the root and an empty
    // one. The check looks at where the link would point, not at whether something is there.
    for (const std::string& outside : {std::string("/etc"), std::string("relative"), under("../elsewhere"), std::string()}) {
        KQErrorRef error;
        EXPECT_FALSE(fm->createSymbolicLinkAtPath(under("bad"), outside, &error)) << outside;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), KQFileWriteInvalidFileNameError);
    }
    EXPECT_FALSE(fm->createSymbolicLinkAtPath(under("link"), under("target")));  // exists
    EXPECT_FALSE(fm->destinationOfSymbolicLinkAtPath(under("target")));          // no link
}

TEST_F(KQFileManagerLinkTest, LinkingADirectoryMakesATreeOfHardLinks) {
    ASSERT_TRUE(fm->createDirectoryAtPath(under("src/sub"), true, {}));
    ASSERT_TRUE(fm->writeData(KQDataWithString("one"), under("src/sub/file")));
    // The system call is needed here because the manager refuses to create a link that points
    // outside the root.
    ASSERT_EQ(::symlink("/etc/passwd", under("src/escape").c_str()), 0);
    ASSERT_TRUE(fm->linkItemAtPath(under("src"), under("dst")));
    struct stat a, b;
    ASSERT_EQ(::stat(under("src/sub/file").c_str(), &a), 0);
    ASSERT_EQ(::stat(under("dst/sub/file").c_str(), &b), 0);
    // Directories are created anew while the files in them share their inode with the source, so a
    // change to a file's content in place shows in both trees.
    EXPECT_EQ(a.st_ino, b.st_ino);
    // A symbolic link inside the tree is carried over with its text unchanged. It is not followed,
    // so nothing from outside is pulled into the new tree.
    EXPECT_EQ(fm->destinationOfSymbolicLinkAtPath(under("dst/escape")), "/etc/passwd");
    EXPECT_FALSE(fm->linkItemAtPath(under("src"), under("dst")));  // destination exists
}

}  // namespace

namespace {

TEST_F(KQFileManagerTest, ExtendedAttributesRoundTripAndFallBackToASideFile) {
    const std::string folder = under("entity");
    ASSERT_TRUE(fm->createDirectoryAtPath(folder, true, {}));
    // An attribute that was never set gives nullopt, which is different from an empty value.
    EXPECT_EQ(fm->extendedAttributeAtPath(folder, "version"), std::nullopt);
    const KQData one{1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(fm->setExtendedAttributeAtPath(folder, "version", one));
    EXPECT_EQ(fm->extendedAttributeAtPath(folder, "version"), one);

    // From here on the manager behaves as on a file system that refuses extended attributes, and
    // it has to keep the values in files of its own.
    KQFileManagerTesting::setExtendedAttributesRefused(true);
    const KQData two{2, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(fm->setExtendedAttributeAtPath(folder, "version", two));
    // The folder already has a value from before the switch, so reading back the second one shows
    // that the latest write wins, wherever the first was kept.
    EXPECT_EQ(fm->extendedAttributeAtPath(folder, "version"), two);
    EXPECT_TRUE(fm->fileExistsAtPath(folder + "/.kqxattr.version"));
    // The fallback has to work for a regular file too, which cannot hold a side file inside itself
    // as a folder can.
    const std::string file = under("plain");
    ASSERT_TRUE(fm->writeData(KQDataWithString("x"), file));
    ASSERT_TRUE(fm->setExtendedAttributeAtPath(file, "version", one));
    EXPECT_EQ(fm->extendedAttributeAtPath(file, "version"), one);
    EXPECT_EQ(fm->extendedAttributeAtPath(under("missing"), "version"), std::nullopt);
    // The switch is static and would otherwise stay on for later tests in the process.
    KQFileManagerTesting::setExtendedAttributesRefused(false);
}

// Answers a failed move by clearing the destination, so that trying again can succeed. It notes
// the code of each error it is asked about, which lets the test count the questions.
class ReplacingDelegate : public KQFileManagerDelegate {
public:
    bool proceed = true;
    std::vector<int64_t> codes;
    bool fileManagerShouldProceedAfterErrorMovingItem(KQFileManager& manager, const KQErrorRef& error,
                                                      const std::string&, const std::string& destination) override {
        codes.push_back(error ? error->code() : 0);
        // With proceed off, the && stops before the removal and the destination is left alone.
        // With it on, the answer is the result of the removal, so a destination that cannot be
        // cleared ends the move.
        return proceed && manager.removeItemAtPath(destination);
    }
};

TEST_F(KQFileManagerTest, AMoveAsksItsDelegateWhetherToGoOnAfterAnError) {
    // A manager of its own is used so that the delegate is not set on the default one, which the
    // other tests work with.
    auto own = KQFileManager::init();
    auto delegate = std::make_shared<ReplacingDelegate>();
    own->setDelegate(delegate);
    ASSERT_TRUE(own->createDirectoryAtPath(under("old/inner"), true, {}));
    // The destination exists and is not empty, so the first attempt at the move must fail.
    ASSERT_TRUE(own->createDirectoryAtPath(under("new/stale"), true, {}));

    delegate->proceed = false;
    KQErrorRef error;
    EXPECT_FALSE(own->moveItemAtPath(under("old"), under("new"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KQFileWriteFileExistsError);

    delegate->proceed = true;
    // The first attempt fails because "new" exists, the delegate removes it and agrees to go on,
    // and the move is tried again. Afterwards "new" holds "inner" from the source, and "stale" is
    // gone.
    EXPECT_TRUE(own->moveItemAtPath(under("old"), under("new")));
    EXPECT_TRUE(own->fileExistsAtPath(under("new/inner")));
    EXPECT_FALSE(own->fileExistsAtPath(under("new/stale")));
    // The source went away with the previous move. The delegate again clears the destination and
    // agrees, but the move still fails, so agreeing is no promise of success.
    EXPECT_FALSE(own->moveItemAtPath(under("old"), under("new"), &error));
    EXPECT_EQ(error->code(), KQFileNoSuchFileError);
    // One entry for each of the three moves: the delegate is asked once per move, and a second
    // failure after it agreed goes straight to the caller.
    EXPECT_EQ(delegate->codes, (std::vector<int64_t>{KQFileWriteFileExistsError, KQFileWriteFileExistsError,
                                                     KQFileNoSuchFileError}));
}

}  // namespace
