/*
 * Exercises KQPreferences, and the user-defaults and host calls beside it, on real files below a
 * temporary root. The fixture holds the shared store; where a test must show what was really
 * written, or what another holder of the domain sees, it opens a second store with init() instead
 * of asking the writer. Some tests also read, damage or backdate files directly to check the store
 * against the disk.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/fs/tests/KQTempRootFixture.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQHostPreferences.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/KQUserDefaults.h"

namespace {

constexpr const char* kDomain = "com.orvane.twinsync";

class KQPreferencesTest : public KQTempRootFixture {
protected:
    // Lets tests reach a domain's file without going through the store.
    std::string domainFile(const std::string& domain = kDomain) const {
        return root() + "/var/owner/Library/Preferences/" + domain + ".plist";
    }
    std::shared_ptr<KQPreferences> prefs = KQPreferences::sharedInstance();
};

TEST_F(KQPreferencesTest, ReadAfterWriteSeesItAndNilRemoves) {
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "enabled", true));
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "count", 7));
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "name", "Nimbus"));
    bool exists = false;
    EXPECT_TRUE(prefs->valueForKey(kDomain, "enabled", &exists).boolValue());
    EXPECT_TRUE(exists);
    EXPECT_EQ(prefs->integerForKey(kDomain, "count"), 7);
    EXPECT_EQ(prefs->stringForKey(kDomain, "name"), "Nimbus");
    // The keys were written as enabled, count, name, yet the list is expected in alphabetical
    // order.
    EXPECT_EQ(prefs->copyKeyList(kDomain), (KQArray{"count", "enabled", "name"}));

    // The file is a binary property list holding exactly the domain.
    KQPlistFormat format{};
    EXPECT_TRUE(KQPlist::read(domainFile(), nullptr, &format).isEqual(KQValue(prefs->copyDomain(kDomain))));
    EXPECT_EQ(format, KQPlistFormat::Binary);

    // Covers both ways to remove a key: writing nil and calling removeValueForKey.
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "count", KQValue()));
    ASSERT_TRUE(prefs->removeValueForKey(kDomain, "name"));
    EXPECT_TRUE(prefs->valueForKey(kDomain, "count", &exists).isNil());
    EXPECT_FALSE(exists);
    EXPECT_EQ(prefs->copyKeyList(kDomain), KQArray{"enabled"});
}

TEST_F(KQPreferencesTest, AbsentValuesReadAsNoAndZero) {
    // Starts as true, so the check below passes only if the read itself clears it.
    bool exists = true;
    EXPECT_TRUE(prefs->valueForKey("com.orvane.empty", "missing", &exists).isNil());
    EXPECT_FALSE(exists);
    EXPECT_FALSE(prefs->boolForKey("com.orvane.empty", "missing"));
    EXPECT_EQ(prefs->integerForKey("com.orvane.empty", "missing"), 0);
    EXPECT_EQ(prefs->doubleForKey("com.orvane.empty", "missing"), 0.0);
    EXPECT_EQ(prefs->stringForKey("com.orvane.empty", "missing"), std::nullopt);
    // Reading a domain that was never written must not create its file.
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(domainFile("com.orvane.empty")));
}

TEST_F(KQPreferencesTest, IntegerReadsTellWhetherTheKeyHeldAValidInteger) {
    struct Case {
        KQValue stored;
        bool valid;
        int64_t value;
    };
    // Whole doubles and complete decimal strings count as integers: 300.0 gives 300 and "+12"
    // gives 12. A fraction, a trailing space, an empty string, a boolean and an array are invalid
    // and read as 0. The nil row stores nothing and so covers the missing key.
    const Case cases[] = {
        {KQValue(), false, 0},          {KQValue(int64_t{18000}), true, 18000}, {KQValue(-5), true, -5},
        {KQValue(300.0), true, 300},    {KQValue(2.5), false, 0},               {KQValue("900"), true, 900},
        {KQValue("+12"), true, 12},     {KQValue("12 "), false, 0},             {KQValue("often"), false, 0},
        {KQValue(""), false, 0},        {KQValue(true), false, 0},              {KQValue(KQArray{1}), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.description());
        ASSERT_TRUE(prefs->setValueForKey(kDomain, "frequency", c.stored));
        // Seeded with the opposite of the expected answer, so a call that leaves the flag
        // untouched fails.
        bool valid = !c.valid;
        EXPECT_EQ(prefs->integerForKeyKeyExistsAndHasValidFormat(kDomain, "frequency", &valid), c.value);
        EXPECT_EQ(valid, c.valid);
    }
}

TEST_F(KQPreferencesTest, SeparateStoresSeeEachOthersWrites) {
    auto other = KQPreferences::init();
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "a", 1));
    EXPECT_EQ(other->integerForKey(kDomain, "a"), 1);  // now cached in `other`
    // Before each write `other` has already read the former value, so a store that trusted its
    // cache without noticing the change would answer i - 1.
    for (int i = 2; i <= 5; ++i) {
        ASSERT_TRUE(prefs->setValueForKey(kDomain, "a", i));
        EXPECT_EQ(other->integerForKey(kDomain, "a"), i);
    }
    ASSERT_TRUE(other->setValueForKey(kDomain, "b", 2));
    // The write of b has to be merged into the domain as it now stands; writing back an older view
    // would lose a = 5.
    EXPECT_EQ(prefs->copyDomain(kDomain), (KQDictionary{{"a", 5}, {"b", 2}}));
}

TEST_F(KQPreferencesTest, ConcurrentWritersFromSeparateStoresNeverLoseAWrite) {
    constexpr int kWrites = 60;
    // Each thread opens its own store, so the two share the domain and not a store object. A lock
    // inside one store would not be enough to pass.
    auto writer = [](char prefix) {
        auto store = KQPreferences::init();
        for (int i = 0; i < kWrites; ++i) {
            std::string key = prefix + std::to_string(i);
            ASSERT_TRUE(store->setValueForKey(kDomain, key, i));
            // This key is overwritten on every round, so replacing a value is tested under
            // contention as well as adding one.
            ASSERT_TRUE(store->setValueForKey(kDomain, std::string(1, prefix) + "-last", i));
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();

    KQDictionary stored = KQPreferences::init()->copyDomain(kDomain);
    // 60 numbered keys from each of two writers and one "-last" key each make 122. A smaller count
    // means one writer saved a domain that lacked the other's key.
    EXPECT_EQ(stored.count(), 2u * kWrites + 2);
    for (char prefix : {'a', 'b'}) {
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(stored.get(prefix + std::to_string(i)).integerValue(), i) << prefix << i;
        EXPECT_EQ(stored.get(std::string(1, prefix) + "-last").integerValue(), kWrites - 1);
    }
}

TEST_F(KQPreferencesTest, ClearDomainRemovesEveryKeyAtOnce) {
    auto other = KQPreferences::init();
    for (const char* key : {"x", "y", "z"}) ASSERT_TRUE(prefs->setValueForKey(kDomain, key, key));
    // Makes `other` read the three keys before it clears them, while `prefs` knows them from its
    // own writes. Both must see the domain empty afterwards.
    ASSERT_EQ(other->copyKeyList(kDomain).count(), 3u);
    ASSERT_TRUE(other->clearDomain(kDomain));
    EXPECT_TRUE(prefs->copyDomain(kDomain).empty());
    // Clearing leaves a file with an empty dictionary; it doesn't delete the file.
    EXPECT_TRUE(KQPlist::read(domainFile()).isEqual(KQValue(KQDictionary{})));
    // A synchronize after the clear must not bring back keys the store had seen before.
    ASSERT_TRUE(prefs->synchronize(kDomain));
    EXPECT_TRUE(prefs->copyKeyList(kDomain).empty());
}

TEST_F(KQPreferencesTest, InvalidDomainNamesAreRefused) {
    // Covers empty names, path separators, leading, doubled and trailing dots, a space and
    // excessive length. The explicit length 5 keeps the NUL and the x after it; built from the
    // literal alone, the string would end at "nul" and test nothing special.
    const std::string names[] = {"", "../../etc/passwd", "com/orvane", ".hidden", ".GlobalDomainX", "com..orvane", "com.orvane.",
                                 "with space", std::string("nul\0x", 5), std::string(300, 'a')};
    for (const auto& name : names) {
        // Declared inside the loop so that an error from one name can't satisfy the check for the
        // next.
        KQErrorRef error;
        EXPECT_FALSE(prefs->setValueForKey(name, "k", 1, &error)) << name;
        ASSERT_TRUE(error) << name;
        EXPECT_TRUE(error->is(KQBaseErrorDomain, KQFileWriteInvalidFileNameError)) << name;
        EXPECT_TRUE(prefs->valueForKey(name, "k").isNil());
        EXPECT_FALSE(prefs->clearDomain(name));
        EXPECT_EQ(KQPreferences::pathForDomain(name), std::nullopt);
    }
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(root() + "/etc"));
    EXPECT_TRUE(KQPreferences::isValidDomainName("com.orvane.Veska-Registry_2"));
    EXPECT_TRUE(KQPreferences::isValidDomainName(".GlobalDomain")) << "the one dotted name";
}

TEST_F(KQPreferencesTest, FailedWritesLeaveTheDomainAsItWas) {
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "kept", 1));

    KQErrorRef error;
    // A set has no property list form, so this write fails because of its value, not because of
    // the disk.
    EXPECT_FALSE(prefs->setValueForKey(kDomain, "bad", KQValue(KQSet{1}), &error));
    EXPECT_TRUE(error && error->is(KQBaseErrorDomain, KQPropertyListWriteInvalidError));

    // Makes the next file write fail as on a full disk; the errno has to come back as the matching
    // file error.
    KQFileManagerTesting::failNextCallsWithErrno("writeData", 1, ENOSPC);
    error.reset();
    EXPECT_FALSE(prefs->setValueForKey(kDomain, "lost", 2, &error));
    EXPECT_TRUE(error && error->is(KQBaseErrorDomain, KQFileWriteOutOfSpaceError));

    // The new store shows that the file is unchanged, and the next line that the writing store
    // didn't keep the refused values in memory.
    EXPECT_EQ(KQPreferences::init()->copyDomain(kDomain), (KQDictionary{{"kept", 1}}));
    EXPECT_EQ(prefs->copyDomain(kDomain), (KQDictionary{{"kept", 1}}));
}

TEST_F(KQPreferencesTest, UnreadableDomainFileReadsEmptyAndIsReplacedByTheNextWrite) {
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "a", 1));
    // Damages the file behind the back of a store that has just written it, so the store must
    // notice the change instead of answering a = 1 from memory.
    ASSERT_TRUE(KQFileManager::defaultManager()->writeData(KQDataWithString("not a plist"), domainFile()));
    EXPECT_TRUE(prefs->copyDomain(kDomain).empty());
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "b", 2));
    // Key a is gone for good: the write starts from the empty domain that the damaged file reads
    // as.
    EXPECT_EQ(KQPreferences::init()->copyDomain(kDomain), (KQDictionary{{"b", 2}}));
}

// What writers killed between creating their temporary file and the rename
// left behind: the next write of that domain sweeps what is stale and only that.
TEST_F(KQPreferencesTest, AWriteSweepsTheDomainsStaleTemporaryFiles) {
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "a", 1));
    const std::string folder = root() + "/var/owner/Library/Preferences/";
    // A writer's temporary name is this prefix and six more characters. The cases below with seven
    // and five characters must therefore survive, however old they are.
    const std::string dead = std::string(".") + kDomain + ".plist.tmp.";
    // `stale` tells whether the file gets backdated, `swept` whether the next write should delete
    // it. Only a name that fits this domain and is also old meets both conditions.
    const struct {
        std::string name;
        bool stale;
        bool swept;
    } cases[] = {
        {dead + "Xy12Ab", true, true},
        {dead + "Zz99Qq", false, false},  // young: may still be someone's
        {".com.orvane.twinsync.extra.plist.tmp.Xy12Ab", true, false},  // another domain's
        {dead + "Xy12Abc", true, false},  // not the writer's pattern
        {dead + "Xy12A", true, false},
    };
    // Access and modification time, both one hour back. Files that keep their creation time count
    // as young.
    const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(KQFileManager::defaultManager()->writeData(KQDataWithString("partial"), folder + c.name));
        if (c.stale) {
            ASSERT_EQ(::utimensat(AT_FDCWD, (folder + c.name).c_str(), old, 0), 0);
        }
    }
    // Not regular files: left alone whatever their age.
    ASSERT_EQ(::mkdir((folder + dead + "Dir123").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/etc/hostname", (folder + dead + "Lnk123").c_str()), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder + dead + "Dir123").c_str(), old, 0), 0);
    // AT_SYMLINK_NOFOLLOW backdates the link itself; without it the call would try to change the
    // times of /etc/hostname.
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder + dead + "Lnk123").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);

    // This write triggers the sweep, so everything must be in place and backdated before it.
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "b", 2));
    // access returns nonzero once the file is gone, so the comparison is true exactly for a swept
    // file.
    for (const auto& c : cases) EXPECT_EQ(::access((folder + c.name).c_str(), F_OK) != 0, c.swept) << c.name;
    struct stat st {};
    // lstat examines the entry itself, so the link is found whether or not its target exists.
    EXPECT_EQ(::lstat((folder + dead + "Dir123").c_str(), &st), 0);
    EXPECT_EQ(::lstat((folder + dead + "Lnk123").c_str(), &st), 0);
    EXPECT_EQ(prefs->copyDomain(kDomain), (KQDictionary{{"a", 1}, {"b", 2}}));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class KQUserDefaultsTest : public KQPreferencesTest {};

TEST_F(KQUserDefaultsTest, RegisteredValuesAnswerOnlyWhileTheDomainHasNone) {
    auto defaults = KQUserDefaults::initWithSuiteName("com.orvane.calculator");
    ASSERT_TRUE(defaults);
    defaults->registerDefaults(KQDictionary{{"mode", "basic"}, {"precision", 4}, {"sound", true}});
    EXPECT_EQ(defaults->stringForKey("mode"), "basic");
    EXPECT_EQ(defaults->integerForKey("precision"), 4);
    EXPECT_TRUE(defaults->boolForKey("sound"));
    EXPECT_FALSE(defaults->boolForKey("unregistered"));

    defaults->setObjectForKey(KQValue("scientific"), "mode");
    // A stored false has to win over the registered true: what counts is whether the domain has a
    // value, not what the value is.
    defaults->setObjectForKey(KQValue(false), "sound");
    EXPECT_EQ(defaults->stringForKey("mode"), "scientific");
    EXPECT_FALSE(defaults->boolForKey("sound"));
    // Registered values never reach the file.
    EXPECT_EQ(KQPreferences::init()->copyDomain("com.orvane.calculator"),
              (KQDictionary{{"mode", "scientific"}, {"sound", false}}));

    // Removing the stored value uncovers the registered one again, so "mode" goes from
    // "scientific" back to "basic".
    defaults->removeObjectForKey("mode");
    EXPECT_EQ(defaults->stringForKey("mode"), "basic");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(KQUserDefaults::initWithSuiteName("../escape"), nullptr);
}

TEST_F(KQUserDefaultsTest, StandardDefaultsUseTheMainBundleIdentifier) {
    std::string app = root() + "/Calc.app";
    ASSERT_TRUE(KQFileManager::defaultManager()->createDirectoryAtPath(app, true, {}));
    // Written before the bundle is opened and made the main one, because the standard defaults
    // take their domain from this identifier.
    ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{KQBundleIdentifierKey, "com.orvane.calc"}}), app + "/Bundle.plist"));
    KQBundle::setMainBundle(KQBundle::bundleWithPath(app));

    auto defaults = KQUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->domain(), "com.orvane.calc");
    defaults->setObjectForKey(KQValue(12.5), "display");
    EXPECT_EQ(KQPreferences::init()->doubleForKey("com.orvane.calc", "display"), 12.5);
}

}  // namespace

TEST_F(KQPreferencesTest, TheOlderLayoutsHostFolderMovesToTheCurrentHostFolderOnce) {
    const std::string preferences = root() + "/var/owner/Library/Preferences";
    // Builds the older layout by pointing a store straight at the HostDomains folder.
    ASSERT_TRUE(KQPreferences::initWithDirectory(preferences + "/HostDomains")->setValueForKey(kDomain, "kept", 7));
    ASSERT_TRUE(prefs->setValueForKey(kDomain, "plain", 1)) << "a plain domain's file beside it stays";
    // The folder checks come after this host read, by which time the move must be done. It returns
    // 7 from the moved file, not anything from the plain domain of the same name.
    EXPECT_EQ(KQHostPreferencesCopyValue("kept", kDomain).integerValue(), 7);
    EXPECT_FALSE(std::filesystem::exists(preferences + "/HostDomains"));
    EXPECT_TRUE(std::filesystem::exists(preferences + "/CurrentHost/" + std::string(kDomain) + ".plist"));
    EXPECT_EQ(prefs->integerForKey(kDomain, "plain"), 1);
}
