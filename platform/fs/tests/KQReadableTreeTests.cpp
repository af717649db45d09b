/*
 * Checks KQUserCanReadTree, which tells whether a given user id can read the entries of a folder
 * tree. The tree starts out readable by all, and the tests then take permissions away or add
 * links, a pipe and unsuitable paths before asking again.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/fs/KQReadableTree.h"
#include "platform/fs/tests/KQTempRootFixture.h"

namespace {

constexpr uint32_t kStranger = 54321;  // no account, so "other" bits apply

class KQReadableTreeTest : public KQTempRootFixture {
protected:
    void SetUp() override {
        KQTempRootFixture::SetUp();
        tree = under("tree");
        ::mkdir(tree.c_str(), 0755);
        ::mkdir((tree + "/sub").c_str(), 0755);
        std::ofstream(tree + "/sub/file") << "x";
        ::chmod((tree + "/sub/file").c_str(), 0644);
    }
    std::string tree;
};

TEST_F(KQReadableTreeTest, EveryEntryMustBeReadableByTheUser) {
    std::string reason;
    EXPECT_TRUE(KQUserCanReadTree(tree, kStranger, &reason)) << reason;
    ::chmod((tree + "/sub/file").c_str(), 0600);
    EXPECT_FALSE(KQUserCanReadTree(tree, kStranger, &reason));
    // The reason has to name the entry that stopped the check.
    EXPECT_NE(reason.find("sub/file"), std::string::npos) << reason;
    // Mode 0600 still lets the owner read, so the same tree passes for the user who made it.
    EXPECT_TRUE(KQUserCanReadTree(tree, ::getuid()));
    ::chmod((tree + "/sub/file").c_str(), 0644);
    ::chmod((tree + "/sub").c_str(), 0700);
    // The file is back at 0644; now the folder's 0700 keeps others from reaching it.
    EXPECT_FALSE(KQUserCanReadTree(tree, kStranger));
}

TEST_F(KQReadableTreeTest, LinksAreNotFollowedAndSpecialFilesAreRefused) {
    std::string secret = under("secret");
    std::ofstream(secret) << "s";
    ::chmod(secret.c_str(), 0600);
    ASSERT_EQ(::symlink(secret.c_str(), (tree + "/link").c_str()), 0);
    // The target is 0600 and would fail the check if it were looked at.
    EXPECT_TRUE(KQUserCanReadTree(tree, kStranger));  // the link is copied as a link, never read

    std::string linkedTree = under("linked");
    ASSERT_EQ(::symlink(tree.c_str(), linkedTree.c_str()), 0);
    // The same tree passed just above by its real path, so the link at its top causes this
    // refusal.
    EXPECT_FALSE(KQUserCanReadTree(linkedTree, kStranger));
    EXPECT_FALSE(KQUserCanReadTree("relative/path", kStranger));
    EXPECT_FALSE(KQUserCanReadTree(under("missing"), kStranger));

    ASSERT_EQ(::mkfifo((tree + "/pipe").c_str(), 0644), 0);
    // The pipe is made with mode 0644, so it is refused for its type and not for its permissions.
    EXPECT_FALSE(KQUserCanReadTree(tree, kStranger));
}

}  // namespace
