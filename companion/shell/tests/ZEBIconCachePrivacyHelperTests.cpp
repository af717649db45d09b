/*
 * Checks how the icon cache turns names into file-name hashes: a name is hashed together with a
 * salt, and that salt is kept in a file inside the cache folder. If the salt file is missing, the
 * regular files beside it are deleted and a new salt is made. The salt and the folder path also
 * live in static process state, so a test that wants the file read again goes through newProcess,
 * because a salt still in memory would answer first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "companion/shell/ZEBIconCachePrivacyHelper.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace fs = std::filesystem;

namespace {

class ZEBIconCachePrivacyHelperTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Fixed before the helper is used, because the salt file's name is derived from this
        // identifier.
        KQDeviceTesting::setAnswer(KQDeviceAnswerUniqueDeviceID, std::string("device-1"));
        // The trailing slash matters: the tests append bare names to this string, and the expected
        // salt path is this string followed directly by a hash.
        folder = pathUnderRoot("/var/owner/Library/Caches/ZizaziIconCache") + "/";
        fs::create_directories(folder);
        ZEBIconCachePrivacyHelper::setCachePath(folder);
    }
    // A new process: no salt in memory, the same folder.
    void newProcess() {
        // Forgetting drops the folder as well as the salt, so the path has to be given again
        // afterwards.
        ZEBIconCachePrivacyHelper::_forgetProcessStateForTesting();
        ZEBIconCachePrivacyHelper::setCachePath(folder);
    }
    void put(const std::string& name) { writeFile(folder + name, std::string("icon")); }
    std::string folder;
};

TEST_F(ZEBIconCachePrivacyHelperTests, HashesAreSaltedSHA1InLowerCaseHex) {
    // SHA-1 of "abc".
    EXPECT_EQ(ZEBIconCachePrivacyHelper::_naiveHashForString("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    const std::string salt = ZEBIconCachePrivacyHelper::_perDeviceSalt();
    EXPECT_TRUE(std::regex_match(salt, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << salt;
    // The salt goes after the name, with no separator: here 15 characters and then 36, so 51 are
    // hashed.
    EXPECT_EQ(ZEBIconCachePrivacyHelper::saltedHashForString("com.example.app"),
              ZEBIconCachePrivacyHelper::_naiveHashForString("com.example.app" + salt));
    // This hash is unsalted, since the salt cannot be known before its file is found.
    EXPECT_EQ(ZEBIconCachePrivacyHelper::_saltFilePath(),
              folder + ZEBIconCachePrivacyHelper::_naiveHashForString("ZEBIconCachePrivacyHelperdevice-1"));
    EXPECT_EQ(readFile(ZEBIconCachePrivacyHelper::_saltFilePath()), salt);
}

TEST_F(ZEBIconCachePrivacyHelperTests, TheSaltOutlivesTheProcessWhileItsFileStays) {
    const std::string first = ZEBIconCachePrivacyHelper::saltedHashForString("com.example.app");
    put("icon-a");
    // The first call ran before a salt file existed, so its log lines must not count against the
    // second process.
    log().clear();
    newProcess();
    EXPECT_EQ(ZEBIconCachePrivacyHelper::saltedHashForString("com.example.app"), first);
    EXPECT_TRUE(fileExists(folder + "icon-a"));
    EXPECT_FALSE(log().contains("Read Error")) << testing::PrintToString(log().texts());
}

TEST_F(ZEBIconCachePrivacyHelperTests, AMissingSaltFileEmptiesTheCacheOfRegularFilesOnly) {
    const std::string first = ZEBIconCachePrivacyHelper::saltedHashForString("com.example.app");
    fs::remove(ZEBIconCachePrivacyHelper::_saltFilePath());
    put("icon-a");
    fs::create_directories(folder + "nested");
    writeFile(folder + "nested/kept", std::string("x"));
    const std::string outside = pathUnderRoot("/var/owner/outside");
    writeFile(outside, std::string("x"));
    fs::create_symlink(outside, folder + "link");
    newProcess();
    EXPECT_NE(ZEBIconCachePrivacyHelper::saltedHashForString("com.example.app"), first);
    EXPECT_TRUE(log().contains("Read Error (let's clear the cache). Error "));
    EXPECT_FALSE(fileExists(folder + "icon-a"));
    EXPECT_TRUE(fileExists(folder + "nested/kept"));
    EXPECT_TRUE(fileExists(outside)) << "a link is never followed";
    // The new salt has to be written after the emptying, or it would be deleted with the other
    // regular files.
    EXPECT_TRUE(fileExists(ZEBIconCachePrivacyHelper::_saltFilePath()));
}

TEST_F(ZEBIconCachePrivacyHelperTests, AnEmptySaltFileGetsANewSaltWithoutEmptying) {
    // The file can be read but holds nothing. That is not the missing-file case, so the icons
    // stay.
    writeFile(ZEBIconCachePrivacyHelper::_saltFilePath(), std::string());
    put("icon-a");
    const std::string salt = ZEBIconCachePrivacyHelper::_perDeviceSalt();
    EXPECT_EQ(salt.size(), 36u);
    EXPECT_TRUE(fileExists(folder + "icon-a"));
    EXPECT_EQ(readFile(ZEBIconCachePrivacyHelper::_saltFilePath()), salt);
}

TEST_F(ZEBIconCachePrivacyHelperTests, AnUnwritableOrUnsetFolderOnlyLogs) {
    // With a plain file in the folder's place, no path below it can be read or written.
    fs::remove_all(folder);
    writeFile(pathUnderRoot("/var/owner/Library/Caches/ZizaziIconCache"), std::string("a file, not a folder"));
    newProcess();
    const std::string hash = ZEBIconCachePrivacyHelper::saltedHashForString("x");
    EXPECT_EQ(hash.size(), 40u);
    EXPECT_EQ(ZEBIconCachePrivacyHelper::saltedHashForString("x"), hash) << "the salt stays for the process";
    EXPECT_TRUE(log().contains("Write Error: "));

    // A folder with an icon and no salt file, which a known folder would have emptied.
    fs::remove(pathUnderRoot("/var/owner/Library/Caches/ZizaziIconCache"));
    fs::create_directories(folder);
    put("icon-a");
    ASSERT_FALSE(fileExists(ZEBIconCachePrivacyHelper::_saltFilePath()));
    // Called without setCachePath, unlike newProcess, so the helper has no folder at all.
    ZEBIconCachePrivacyHelper::_forgetProcessStateForTesting();
    EXPECT_EQ(ZEBIconCachePrivacyHelper::_perDeviceSalt().size(), 36u);
    EXPECT_TRUE(log().contains("ERROR!! cacheDir was not set!"));
    EXPECT_TRUE(fileExists(folder + "icon-a")) << "nothing deleted without a folder";
}

}  // namespace
