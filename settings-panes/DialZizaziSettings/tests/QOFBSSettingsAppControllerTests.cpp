#include <gtest/gtest.h>

#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/device/WXCallCapabilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/tones/KQToneManagers.h"
#include "platform/settingskit/XTOcutelSettingsDetail.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "settings-panes/DialZizaziSettings/QOFBSSettingsAppController.h"
#include "platform/kits/watchphone/QOFSharedUtilities.h"

namespace {

class QOFBSSettingsAppControllerTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        // The pane's code is linked in: its rows and texts come from the built bundle.
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_PHONE_PANE_BUNDLE));
        pane = QOFBSSettingsAppController::init();
    }
    void TearDown() override {
        _QOFSharedUtilitiesResetForTesting();
        VXPairedWatchTest::TearDown();
    }
    std::vector<std::string> ownIDs() {
        std::vector<std::string> out;
        if (auto rows = pane->applicationGroupSpecifiers())
            for (const auto& r : *rows) out.push_back(r->identifier());
        return out;
    }
    XTSpecifierRef own(const std::string& id) {
        for (const auto& r : pane->specifiers())
            if (r->identifier() == id) return r;
        return nullptr;
    }
    void telephonyWatch() {
        registry->setCapabilities(watch, {QOFTelephonyCapability});
        runUntilIdle();
    }

    std::shared_ptr<QOFBSSettingsAppController> pane;
};

const std::vector<std::string> kAllOwnRows{QOFCarrierDirectCallingGroupID, QOFCarrierDirectCallingDetailsID,
                                           "incoming_call_group_id", "incoming_call_sound_id", "incoming_call_vibration_id"};
const std::vector<std::string> kWithoutCalling{"incoming_call_group_id", "incoming_call_sound_id", "incoming_call_vibration_id"};

TEST_F(QOFBSSettingsAppControllerTest, CallingRowsFollowTheCarrierFeatureAndTheWatchsPlan) {
    EXPECT_EQ(pane->localizedPaneTitle(), "Phone");
    EXPECT_EQ(pane->alertType(), 4);
    EXPECT_EQ(ownIDs(), kAllOwnRows);  // no telephony on the watch
    WXCallCapabilitiesTesting::setRingroveCallingEnabled(false);
    EXPECT_EQ(ownIDs(), kWithoutCalling);
    WXCallCapabilitiesTesting::setRingroveCallingEnabled(true);

    telephonyWatch();
    EXPECT_EQ(ownIDs(), kAllOwnRows);  // plans not known yet: loading
    auto rows = *pane->applicationGroupSpecifiers();
    EXPECT_EQ(rows[1]->propertyForKey(XTControlIsLoadingKey), KQValue(true));
    KQCellularPlanTesting::setPlans(KQArray{KQDictionary{{"carrier", "A"}}}, false);
    EXPECT_EQ(ownIDs(), kAllOwnRows);
    KQCellularPlanTesting::setPlans(KQArray{KQDictionary{{"carrier", "A"}}}, true);
    EXPECT_EQ(ownIDs(), kWithoutCalling);

    pane->setSettingsMode(1);
    EXPECT_TRUE(ownIDs().empty());
}

TEST_F(QOFBSSettingsAppControllerTest, TheFooterLinksToTheSettingsThatFitTheAccounts) {
    struct Case {
        bool accounts, wapi;
        std::string title, link, action, url, detailsTitle;
    };
    std::vector<Case> cases{
        {true, false, "Your emergency address is kept in Wi-Fi Calling settings.", "Wi-Fi Calling settings",
         "openPhoneWiFiCallingSettings", PreferencesWiFiCallingSettingsURLString, "Wi-Fi Calls on Watch"},
        {false, true, "WLAN calls need the same account on both devices: see Video Calling settings.",
         "Video Calling settings", "openOcutelSettings", XTOcutelSettingsDetail::preferencesURL(), "WLAN Calls on Watch"},
    };
    for (const auto& c : cases) {
        WXCallCapabilitiesTesting::setAccountsMatchForSecondaryCalling(c.accounts);
        KQDeviceTesting::setAnswer(KQDeviceAnswerWAPI, c.wapi);
        pane->reloadSpecifiers();
        auto group = own(QOFCarrierDirectCallingGroupID);
        auto details = own(QOFCarrierDirectCallingDetailsID);
        ASSERT_TRUE(group && details);
        EXPECT_EQ(details->name(), c.detailsTitle);
        EXPECT_EQ(details->isEnabled(), c.accounts);
        EXPECT_EQ(pane->valueForSpecifier(details).isNil(), !c.accounts);
        EXPECT_EQ(group->propertyForKey(XTFooterCellClassGroupKey), KQValue("XTFooterHyperlinkView"));
        std::string title = group->propertyForKey(XTFooterHyperlinkViewTitleKey).stringValue();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(group->propertyForKey(XTFooterHyperlinkViewLinkRangeKey),
                  KQValue("{" + std::to_string(title.rfind(c.link)) + ", " + std::to_string(c.link.size()) + "}"));
        EXPECT_EQ(group->propertyForKey(XTFooterHyperlinkViewActionKey), KQValue(c.action));
        auto target = group->propertyForKey(XTFooterHyperlinkViewTargetKey).objectAs<XTWeakReference>();
        ASSERT_TRUE(target);
        KQSelectors::perform(target->object(), c.action);
        EXPECT_EQ(KQSensitiveURLOpener::openedURLs().back(), c.url);
    }
    // The calling switch writes the telephony setting while accounts match.
    WXCallCapabilitiesTesting::setAccountsMatchForSecondaryCalling(true);
    pane->reloadSpecifiers();
    own(QOFCarrierDirectCallingDetailsID)->performSetter(true);
    EXPECT_TRUE(WXCallCapabilities::isRingroveCallingAllowedOnDefaultPairedSecondaryDevice());
}

TEST_F(QOFBSSettingsAppControllerTest, SoundAndVibrationPoliciesAndTheMirroringFooter) {
    auto tones = KQToneManager::sharedToneManager();
    auto vibrations = KQVibrationManager::sharedVibrationManager();
    auto sound = own("incoming_call_sound_id");
    auto haptic = own("incoming_call_vibration_id");
    ASSERT_TRUE(sound && haptic);
    EXPECT_EQ(pane->valueForSpecifier(sound), KQValue(true));
    EXPECT_EQ(tones->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(1, ""), 3);  // 0 became 3
    vibrations->_setCurrentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(2, 1, "");
    EXPECT_EQ(pane->valueForSpecifier(haptic), KQValue(false));
    sound->performSetter(false);
    EXPECT_EQ(tones->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(1, ""), 2);
    haptic->performSetter(true);
    EXPECT_EQ(vibrations->_currentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(1, ""), 1);

    EXPECT_EQ(pane->localizedMirroringDetailFooter(), "Your watch will mirror your phone: Show Alerts.");
    pane->sectionInfo()->allowsNotifications = false;
    EXPECT_EQ(pane->localizedMirroringDetailFooter(), "Your watch will mirror your phone: Don't Show Alerts.");
    EXPECT_FALSE(pane->suppressAllMirrorSpecifiers());
    auto phone = KQBulletinSectionInfo::initWithSectionID("com.orvane.callwright");
    phone->allowsNotifications = false;
    KQBulletinStore::sharedInstance()->setSectionInfo(phone);
    EXPECT_TRUE(pane->suppressAllMirrorSpecifiers());
}

TEST_F(QOFBSSettingsAppControllerTest, APlanChangeReloadsTheRows) {
    telephonyWatch();
    pane->specifiers();
    EXPECT_TRUE(own(QOFCarrierDirectCallingDetailsID));
    KQCellularPlanTesting::setFetchedPlans(KQArray{KQDictionary{{"carrier", "A"}}}, true);
    KQCellularPlanManager::sharedManager()->updateCellularPlansWithFetch(true);
    runUntilIdle();
    EXPECT_FALSE(own(QOFCarrierDirectCallingDetailsID));
    EXPECT_TRUE(log().contains("_cellularPlanInfoDidChange:] - notification: "));
}

}  // namespace
