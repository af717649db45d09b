#include <gtest/gtest.h>

#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/testing/KQTestEnvironment.h"
#include "twinunlock/core/XQPasscodeState.h"

namespace {

class XQPasscodeStateTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        QEJManager::clearJournal();
        QEJDomainAccessor::setActivePairingResolver(
            [] { return QEJDomainAccessor::Pairing{KQUUID::random(), pathUnderRootStatic()}; });
    }
    void TearDown() override {
        QEJDomainAccessor::setActivePairingResolver(nullptr);
        KQTestEnvironment::TearDown();
    }
    static std::string pathUnderRootStatic() { return KQRoot::resolve("/var/owner/watchstore"); }
    KQErrorRef set(bool disabled) {
        KQErrorRef result;
        int calls = 0;
        XQPasscodeState::setWristDetectionDisabled(disabled, [&](const KQErrorRef& e) {
            result = e;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return result;
    }
};

TEST_F(XQPasscodeStateTests, WristDetectionRefusalsComeInTheirOrder) {
    const struct {
        const char* name;
        bool locked, unlockOnly, required, disable;
        int64_t code;
        const char* text;
    } cases[] = {
        {"locked, even when enabling", true, true, true, false, 102, "cannot change wrist detect setting if the device is locked"},
        {"unlock only before configuration", false, true, true, true, 100, "cannot disable wrist detection when unlock only"},
        {"required by configuration", false, false, true, true, 101, "cannot disable wrist detection, required by configuration"},
        {"enabling while unlock only", false, true, true, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::reset();
        KQDeviceTesting::setDeviceLockState(c.locked ? KQLockState::kLocked : KQLockState::kUnlocked);
        KQDeviceTesting::setPasscodeSet(true);
        KQDeviceTesting::setUnlockScreenType(c.unlockOnly ? 2 : 0);
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingForceWristDetection, c.required ? 1 : 0);
        KQErrorRef error = set(c.disable);
        if (!c.code) {
            EXPECT_FALSE(error);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), XQErrorDomain);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_EQ(error->localizedDescription(), c.text);
    }
    EXPECT_TRUE(log().containsLine("setting wrist detection disabled to YES"));
    EXPECT_TRUE(log().contains("couldn't set wrist detection disabled to YES, error "));
}

TEST_F(XQPasscodeStateTests, WithoutASecureCoprocessorThePreferenceIsWrittenAndMirrored) {
    ASSERT_FALSE(set(true));
    EXPECT_TRUE(KQPreferences::sharedInstance()->boolForKey("com.orvane.Loopra", "DisableWristDetection"));
    EXPECT_TRUE(XQPasscodeState::isWristDetectionDisabled());
    auto journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].domain, "com.orvane.Loopra");
    EXPECT_EQ(journal[0].keys, std::vector<std::string>{"DisableWristDetection"});
    auto posted = KQKelpraTesting::postedNames();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "XRVDisableWristDetectionChangedNotification"), posted.end());

    KQDeviceTesting::setCapability("HasSEP", true);
    KQErrorRef error = set(false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 104);
    EXPECT_EQ(error->localizedDescription(), "only supported on watch");
    EXPECT_TRUE(log().containsLine("calling SSP to set wrist detection disabled to NO"));
    EXPECT_TRUE(KQPreferences::sharedInstance()->boolForKey("com.orvane.Loopra", "DisableWristDetection"));  // unchanged
    EXPECT_EQ(QEJManager::journal().size(), 1u);

    // With an authentication context: no error, and nothing written either way.
    for (bool enabled : {false, true}) EXPECT_FALSE(XQPasscodeState::setOffWristEnabledWithContext(enabled, KQValue(KQData())));
    EXPECT_TRUE(KQPreferences::sharedInstance()->boolForKey("com.orvane.Loopra", "DisableWristDetection"));
    EXPECT_EQ(QEJManager::journal().size(), 1u);
}

TEST_F(XQPasscodeStateTests, TheRecordFollowsThePlatformOnEachCall) {
    auto none = XQPasscodeState::toProtobuf();
    EXPECT_FALSE(none->hasPasscode());
    EXPECT_FALSE(none->isLocked());
    EXPECT_FALSE(none->isUnlockOnly());
    EXPECT_TRUE(none->hasIsWristDetectionEnabled());
    EXPECT_FALSE(none->isWristDetectionEnabled());

    KQDeviceTesting::setPasscodeSet(true);
    KQDeviceTesting::setUnlockScreenType(2);
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    auto locked = XQPasscodeState::toProtobuf();
    EXPECT_TRUE(locked->hasPasscode());
    EXPECT_TRUE(locked->isLocked());
    EXPECT_TRUE(locked->isUnlockOnly());
    EXPECT_TRUE(locked->isWristDetectionEnabled());
}

}  // namespace
