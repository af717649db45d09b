/*
 * Exercises the file logger on real files below a temporary root. The fixture installs a path
 * resolver, a level override reader and a small configuration for one facility, and its log
 * capture stands in for the console. The tests write lines, then look at the files, their modes or
 * the captured lines.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log/KQFileLogging.h"
#include "platform/log/KQLogTesting.h"

namespace fs = std::filesystem;

namespace {

class KQFileLoggingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kq-filelog-XXXXXX").string();
        // mkdtemp fills in the X's inside the string itself, so each test gets a fresh folder of
        // its own.
        root = ::mkdtemp(pattern.data());
        KQFileLogging::setPathResolver([this](const std::string& path) { return root + path; });
        // Reads the member on every call, so a test can change the level halfway through by
        // assigning override.
        KQFileLogging::setLevelOverrideReader([this](const std::string& domain, const std::string& key) -> std::optional<int64_t> {
            if (domain == "com.test.logging" && key == "FacilityLoggingLevel") return override;
            return std::nullopt;
        });
        configuration.customLogDirectory = "/var/owner/Library/Logs/Facility";
        configuration.customLogName = "Facility";
        configuration.consoleUsesRealLevels = true;
        // Small enough that a dozen short lines force rotation; the count of 3 includes the live
        // file.
        configuration.maximumLogFileSize = 200;
        configuration.maximumLogFileCount = 3;
        configuration.maximumConsoleLevel = 3;
        configuration.maximumLogFileLevel = 6;
        configuration.logFileLevelDefaultsDomain = "com.test.logging";
        configuration.logFileLevelDefaultsKey = "FacilityLoggingLevel";
        KQFileLogging::addCustomLogConfigurationForFacilities({"Facility"}, configuration);
    }
    void TearDown() override {
        KQFileLogging::resetConfigurationsForTesting();
        // The resolver and the reader both hold a pointer to this fixture, so they are taken out
        // before it is destroyed.
        KQFileLogging::setPathResolver(nullptr);
        KQFileLogging::setLevelOverrideReader(nullptr);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string folder() const { return root + "/var/owner/Library/Logs/Facility"; }

    std::string root;
    std::optional<int64_t> override;
    KQFileLogConfiguration configuration;
    KQLogCapture capture;
};

TEST_F(KQFileLoggingTest, LevelsDecideWhereALineGoesAndTheDefaultsKeyOverridesTheFileLevel) {
    EXPECT_EQ(KQFileLogging::configurationForFacility("Facility"), configuration);
    EXPECT_EQ(KQFileLogging::currentMaximumLevel("Facility"), 6);
    EXPECT_EQ(KQFileLogging::currentMaximumLevel("Other"), -1);
    EXPECT_FALSE(KQFileLogging::logFilePath("Other"));

    // With a console limit of 3 and a file limit of 6, level 3 goes to both, 6 to the file alone
    // and 7 to neither.
    KQFileLogging::writeLine("Facility", 3, "an error");
    KQFileLogging::writeLine("Facility", 6, "some info");
    KQFileLogging::writeLine("Facility", 7, "a debug line");
    KQFileLogging::writeLine("Other", 3, "nobody's");
    std::string text = read(folder() + "/Facility.log");
    EXPECT_NE(text.find("<3> an error\n"), std::string::npos);
    EXPECT_NE(text.find("<6> some info\n"), std::string::npos);
    EXPECT_EQ(text.find("a debug line"), std::string::npos);
    // Only the error reached the console, at its real level.
    auto console = capture.lines("file");
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].level, KQLogLevel::Error);
    EXPECT_EQ(console[0].fullText, "an error");

    override = 7;
    EXPECT_EQ(KQFileLogging::currentMaximumLevel("Facility"), 7);
    KQFileLogging::writeLine("Facility", 7, "now debug");
    EXPECT_NE(read(folder() + "/Facility.log").find("<7> now debug"), std::string::npos);
}

TEST_F(KQFileLoggingTest, FilesAreTheOwnersOnlyAndRotateWithinTheirCount) {
    // The texts alone come to 10 * 22 + 2 * 23 = 266 bytes, past the 200 allowed for one file.
    // Level 4 is within the file limit of 6.
    for (int i = 0; i < 12; ++i) KQFileLogging::writeLine("Facility", 4, "line number " + std::to_string(i) + " of a few");
    struct stat info {};
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder() + "/Facility.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_LE(static_cast<uint64_t>(info.st_size), configuration.maximumLogFileSize);
    EXPECT_TRUE(fs::exists(folder() + "/Facility.1.log"));
    EXPECT_TRUE(fs::exists(folder() + "/Facility.2.log"));
    EXPECT_FALSE(fs::exists(folder() + "/Facility.3.log"));
    EXPECT_NE(read(folder() + "/Facility.log").find("line number 11"), std::string::npos);
}

TEST_F(KQFileLoggingTest, NothingIsWrittenWithoutAResolverOrThroughALink) {
    KQFileLogging::setPathResolver(nullptr);
    KQFileLogging::writeLine("Facility", 3, "lost");
    // Not even the folder is made when there is no resolver.
    EXPECT_FALSE(fs::exists(folder()));

    KQFileLogging::setPathResolver([this](const std::string& path) { return root + path; });
    fs::create_directories(folder());
    std::string target = root + "/elsewhere";
    // The link's target does not exist, so a write that followed the link would create it; its
    // absence shows that the line did not go through.
    fs::create_symlink(target, folder() + "/Facility.log");
    KQFileLogging::writeLine("Facility", 3, "redirected");
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
