#include <regex>

#include "platform/device/KQDeviceTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "sync-support/JYWCrashSynthesizer.h"
#include "sync-support/JYWLog.h"
#include "sync-support/JYWPerf.h"
#include "sync-support/KeepItSimple.h"

namespace {

class JYWLogTest : public KQTestEnvironment {
protected:
    void TearDown() override {
        // Clears the override so that the build kind chosen here does not reach later tests.
        KQDeviceTesting::setInternalInstall(std::nullopt);
        KQTestEnvironment::TearDown();
    }
};

class Undescribable : public KQObject {
public:
    std::string description() const override { throw std::runtime_error("no text"); }
};

TEST_F(JYWLogTest, ObfuscateSwitchFollowsPreferenceThenBuildKind) {
    struct Case {
        std::optional<bool> preference;
        bool internalBuild;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, false, true},
        {std::nullopt, true, false},
        {false, false, false},
        {true, true, true},
    };
    for (const auto& c : cases) {
        KQDeviceTesting::setInternalInstall(c.internalBuild);
        auto prefs = KQPreferences::sharedInstance();
        prefs->setValueForKey("com.orvane.synctest", "Obfuscate", c.preference ? KQValue(*c.preference) : KQValue());
        auto facility = JYWLog::facilityWithSubsystemCategory("com.orvane.synctest", "general");
        EXPECT_EQ(facility->log().subsystem(), "com.orvane.synctest");
        EXPECT_EQ(facility->log().category(), "general");
        EXPECT_EQ(JYWLog::obfuscate(), c.expected);
    }
}

TEST_F(JYWLogTest, ObfuscatedValuesBecomeStableTags) {
    JYWLog::setObfuscate(false);
    KQValue title("Dentist");
    EXPECT_EQ(JYWObfuscate(title).stringPointer(), title.stringPointer());  // the same string, untouched

    JYWLog::setObfuscate(true);
    // FNV-1a of the text, low 32 bits: the same tag in every run.
    EXPECT_EQ(JYWObfuscate("Dentist").stringValue(), "[72c96b24]");
    EXPECT_EQ(JYWObfuscate("Dentist"), JYWObfuscate(std::string("Dentist")));
    // The hash works on the exact bytes, so a change of case alone gives another tag.
    EXPECT_NE(JYWObfuscate("Dentist"), JYWObfuscate("dentist"));
    EXPECT_TRUE(std::regex_match(JYWObfuscate("").stringValue(), std::regex("\\[[0-9a-f]{8}\\]")));
    EXPECT_TRUE(JYWObfuscate(KQValue()).isNil());
    EXPECT_EQ(JYWObfuscate(42), JYWObfuscate("42"));  // numbers hash their formatted text
    EXPECT_EQ(JYWObfuscate(2.5), JYWObfuscate("2"));  // no style: no fraction, half to even
    EXPECT_EQ(JYWObfuscate(KQValue(std::make_shared<Undescribable>())).stringValue(), "[VOID]");
}

TEST_F(JYWLogTest, PerfSamplesDifferOverVirtualTime) {
    auto before = JYWPerf::init();
    ASSERT_NE(before, nullptr);
    advance(2);
    auto delta = before->nowMinusPrevious(*before);
    ASSERT_NE(delta, nullptr);
    // Two virtual seconds are 2e9 nanoseconds, with one millisecond of tolerance.
    EXPECT_NEAR(static_cast<double>(delta->wallTimeValue()), 2e9, 1e6);
    // Moving virtual time forward need not use any processor time, so zero is accepted.
    EXPECT_GE(delta->cpuTimeValue(), 0);
    EXPECT_GE(delta->cpuTimeMs(), 0.0);
    EXPECT_GT(before->dirtyMemoryValue(), 0);
    // The memory figure is a difference between two samples and may be negative, hence the
    // optional minus sign.
    EXPECT_TRUE(std::regex_match(delta->description(),
                                 std::regex("<JYWPerf:0x[0-9a-f]+ cpu=\\d+, wall=\\d+, dmem=-?\\d+>")))
        << delta->description();
}

TEST_F(JYWLogTest, CrashReportsWithoutTheReporterLibraryReturnQuietly) {
    // Empties the log first, so a line found below can come from these two calls alone.
    log().clear();
    JYWCrashSynthesizer::writeCrashReport("testing");
    JYWCrashSynthesizer::writeStackshot("testing");
    EXPECT_TRUE(log().lines().empty()) << "the stand-ins answer without a word";
}

TEST_F(JYWLogTest, DateOrderTestsAreStrict) {
    KQDate early(10), late(11);
    EXPECT_TRUE(isBefore(early, late));
    EXPECT_FALSE(isAfter(early, late));
    EXPECT_TRUE(isAfter(late, early));
    // A date compared with itself covers the equal case, which a change to "<=" or ">=" would
    // break.
    EXPECT_FALSE(isBefore(early, early));
    EXPECT_FALSE(isAfter(early, early));
}

}  // namespace
