/*
 * Exercises the KQNoFollowFiles operations on a temporary root in which a symbolic link leads from
 * var/store out to a victim folder. Items are named by system paths such as /var/store, and the
 * outcome is checked on the real disk through under(), which puts the test root in front. The
 * first two tests separate a link on the way, which fails the operation, from a link as the last
 * component, which is handled as an item of its own. The others cover ordinary tree work, refused
 * paths and the owner account taken from a settings file.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/fs/KQNoFollowFiles.h"
#include "platform/fs/KQPlistCodec.h"
#include "platform/fs/tests/KQTempRootFixture.h"

namespace fs = std::filesystem;

namespace {

class KQNoFollowFilesTest : public KQTempRootFixture {
protected:
    void SetUp() override {
        // The base goes first because under() builds on the root it creates; while root_ is empty
        // these paths would start at the machine's own root folder.
        KQTempRootFixture::SetUp();
        // The planted link leads out of the tree to data that must survive.
        fs::create_directories(under("outside/victim"));
        std::ofstream(under("outside/victim/file")) << "keep";
        fs::create_directories(under("var/store"));
        fs::create_directory_symlink(under("outside/victim"), under("var/store/link"));
    }

    // Takes the errno from the error that the file error wraps. It gives 0 when there is no error
    // or nothing underneath, so a comparison with ELOOP or EINVAL fails cleanly instead of
    // dereferencing null.
    static int posixCode(const KQErrorRef& error) {
        auto underlying = error ? error->underlyingError() : nullptr;
        return underlying ? int(underlying->code()) : 0;
    }
    bool victimIntact() const { return fs::exists(under("outside/victim/file")); }
};

TEST_F(KQNoFollowFilesTest, ALinkOnTheWayFailsEveryOperationAndLeavesItsTargetAlone) {
    using Op = std::function<bool(KQErrorRef*)>;
    // The link stands before the last component in these paths, except in the listing, which names
    // the link itself: listing it would mean opening what it points at. Results are reduced to
    // bool so that one loop can check them.
    const std::pair<const char*, Op> cases[] = {
        {"remove", [](KQErrorRef* e) { return KQNoFollowFiles::removeItem("/var/store/link/file", e); }},
        {"move from", [](KQErrorRef* e) { return KQNoFollowFiles::moveItem("/var/store/link/file", "/var/store/x", e); }},
        {"move to", [this](KQErrorRef* e) {
             // The source has to exist, so that the failure can come only from the link in the
             // destination.
             std::ofstream(under("var/store/mine")) << "m";
             return KQNoFollowFiles::moveItem("/var/store/mine", "/var/store/link/mine", e);
         }},
        {"list", [](KQErrorRef* e) { return KQNoFollowFiles::contentsOfDirectory("/var/store/link", e).has_value(); }},
        {"create", [](KQErrorRef* e) { return KQNoFollowFiles::createDirectories("/var/store/link/new/dir", e); }},
        {"owner", [](KQErrorRef* e) { return KQNoFollowFiles::ownerOfItem("/var/store/link/file", e).has_value(); }},
        {"chown", [](KQErrorRef* e) {
             // These are the process's own ids, a change that would be permitted on the victim
             // file, so the refusal is not one of missing privilege.
             return KQNoFollowFiles::setOwnerOfItem("/var/store/link/file", {uint32_t(::getuid()), uint32_t(::getgid())}, e);
         }},
    };
    for (const auto& [name, op] : cases) {
        KQErrorRef error;
        EXPECT_FALSE(op(&error)) << name;
        // The checks below dereference the error, so a null one has to end the test here.
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->domain(), KQBaseErrorDomain) << name;
        // ELOOP is what POSIX gives for opening a link with O_NOFOLLOW; it tells this refusal from
        // a missing file or a denied permission.
        EXPECT_EQ(posixCode(error), ELOOP) << name;
        EXPECT_TRUE(victimIntact()) << name;
    }
    // These are the names that "create" and "move to" would have left behind had they gone through
    // the link.
    EXPECT_FALSE(fs::exists(under("outside/victim/new")));
    EXPECT_FALSE(fs::exists(under("outside/victim/mine")));
    // The file is there, as victimIntact() has just shown, but a path that crosses a link counts
    // as not existing.
    EXPECT_FALSE(KQNoFollowFiles::itemExists("/var/store/link/file"));
}

TEST_F(KQNoFollowFilesTest, ALinkAsTheLastComponentIsTheItemItself) {
    // Starts as true so that the false below proves that the call has written it.
    bool isDirectory = true;
    EXPECT_TRUE(KQNoFollowFiles::itemExists("/var/store/link", &isDirectory));
    EXPECT_FALSE(isDirectory);
    ASSERT_TRUE(KQNoFollowFiles::moveItem("/var/store/link", "/var/store/moved"));
    // is_symlink looks at the name itself, so this shows that the link was renamed and not its
    // target.
    EXPECT_TRUE(fs::is_symlink(under("var/store/moved")));
    ASSERT_TRUE(KQNoFollowFiles::setOwnerOfItem("/var/store/moved", {uint32_t(::getuid()), uint32_t(::getgid())}));
    auto owner = KQNoFollowFiles::ownerOfItem("/var/store/moved");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->uid, uint32_t(::getuid()));
    // Removing a tree that holds the link removes the link, not what it points at.
    ASSERT_TRUE(KQNoFollowFiles::removeItem("/var/store"));
    EXPECT_FALSE(fs::exists(under("var/store")));
    EXPECT_TRUE(victimIntact());
}

TEST_F(KQNoFollowFilesTest, TreesAreMadeListedMovedAndRemoved) {
    // This path already carries the root while the later calls leave it out; both forms must reach
    // the same folder.
    ASSERT_TRUE(KQNoFollowFiles::createDirectories(root() + "/var/store/a/b/c"));
    std::ofstream(under("var/store/a/b/c/f")) << "x";
    std::ofstream(under("var/store/a/top")) << "y";
    // The comparison depends on order, so the names must come back sorted. The link planted by
    // SetUp is listed like any other entry.
    EXPECT_EQ(*KQNoFollowFiles::contentsOfDirectory("/var/store"), (std::vector<std::string>{"a", "link"}));
    bool isDirectory = false;
    EXPECT_TRUE(KQNoFollowFiles::itemExists("/var/store/a/b", &isDirectory));
    EXPECT_TRUE(isDirectory);

    std::ofstream(under("var/store/taken")) << "z";
    KQErrorRef error;
    // An existing destination is refused and not replaced, and the source must stay whole for the
    // move that follows.
    EXPECT_FALSE(KQNoFollowFiles::moveItem("/var/store/a", "/var/store/taken", &error));
    EXPECT_EQ(error->code(), KQFileWriteFileExistsError);
    ASSERT_TRUE(KQNoFollowFiles::moveItem("/var/store/a", "/var/store/z"));
    EXPECT_TRUE(fs::exists(under("var/store/z/b/c/f")));

    ASSERT_TRUE(KQNoFollowFiles::removeItem("/var/store/z"));
    EXPECT_FALSE(fs::exists(under("var/store/z")));
    // Removing a missing item is an error, not a silent success. The variable still holds the
    // file-exists error from above, so the code also shows that it was overwritten.
    EXPECT_FALSE(KQNoFollowFiles::removeItem("/var/store/z", &error));
    EXPECT_EQ(error->code(), KQFileNoSuchFileError);
}

TEST_F(KQNoFollowFilesTest, DotDotAndTheRootItselfAreRefused) {
    // Nothing called taken exists in this test, yet the expected errno is EINVAL and not ENOENT:
    // the path is refused for its form, even where folding the dot-dot would lead back below the
    // root.
    for (const char* path : {"/var/store/../store/taken", "/var/..", "/", ""}) {
        KQErrorRef error;
        EXPECT_FALSE(KQNoFollowFiles::removeItem(path, &error)) << path;
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(posixCode(error), EINVAL) << path;
    }
    EXPECT_TRUE(fs::exists(root()));
}

TEST_F(KQNoFollowFilesTest, TheOwnerAccountIsASettingThatDefaultsTo501) {
    // The new root has no settings file yet, so both ids fall back to 501.
    EXPECT_EQ(KQNoFollowFiles::ownerAccount(), (KQItemOwner{501, 501}));
    fs::create_directories(under("etc"));
    // The group id is a string where a number is wanted, so it alone falls back to 501 while the
    // valid user id is taken.
    auto bytes = kq::detail::encodePlist(KQDictionary{{"OwnerAccountUID", int64_t(1000)}, {"OwnerAccountGID", "x"}},
                                         false, nullptr);
    std::ofstream(under("etc/device.plist"), std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                                     std::streamsize(bytes->size()));
    // The answer has changed within one test, so the first one must not be kept for the life of
    // the process.
    EXPECT_EQ(KQNoFollowFiles::ownerAccount(), (KQItemOwner{1000, 501}));
}

}  // namespace
