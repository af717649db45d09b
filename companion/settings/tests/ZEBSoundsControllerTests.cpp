#include <gtest/gtest.h>

#include "companion/settings/sounds/ZEBSoundsController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/kits/accessibility/AECharacterVoice.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class ZEBSoundsControllerTests : public ZEBSettingsListTestBase {
protected:
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        QEJManager::clearJournal();
    }
    std::shared_ptr<ZEBSoundsController> open() {
        auto pane = ZEBSoundsController::init();
        parent_ = XTListController::init();
        pane->setParentController(parent_);
        pane->specifiers();
        return pane;
    }
    static std::vector<std::string> pushes() {
        std::vector<std::string> out;
        for (const auto& request : QEJManager::journal())
            for (const auto& key : request.keys) out.push_back(request.domain + " " + key);
        return out;
    }
    std::shared_ptr<XTListController> parent_;
};

TEST_F(ZEBSoundsControllerTests, TheHapticRowsFollowTheCapabilityAndTheState) {
    startWatch();
    auto plain = open();
    EXPECT_TRUE(has(plain->specifiers(), "haptic_slider"));
    EXPECT_TRUE(has(plain->specifiers(), "prominent_haptic_switch"));
    EXPECT_EQ(plain->hapticSlider()->propertyForKey(ZEBSliderMaximumValueKey).doubleValue(), 1.0);

    registry->setCapabilities(*watch->pairingID(), {ZEBHapticAlertStatesCapability});
    runUntilIdle();
    struct Case {
        int64_t state;
        bool choice;
        const char* checked;
    };
    for (const Case& c : {Case{0, false, ""}, Case{-1, false, ""}, Case{1, true, "DEFAULTS_HAPTIC_RADIO_ID"},
                          Case{2, true, "PROMINENT_HAPTIC_RADIO_ID"}, Case{7, true, "PROMINENT_HAPTIC_RADIO_ID"}}) {
        JAKWatchAudioState watchState;
        watchState.hapticState = c.state;
        JAKVolumeControllerTesting::setWatchState(watchState);
        auto pane = open();
        auto rows = pane->specifiers();
        EXPECT_FALSE(has(rows, "haptic_slider")) << c.state;
        EXPECT_FALSE(has(rows, "prominent_haptic_switch")) << c.state;
        EXPECT_FALSE(pane->prominentHapticSwitch()) << c.state;
        EXPECT_EQ(pane->hapticState(nullptr).integerValue(), c.state);
        EXPECT_EQ(has(rows, "DEFAULTS_HAPTIC_RADIO_ID"), c.choice) << c.state;
        if (!c.choice) continue;
        auto radio = pane->groupSpecifierForSpecifier(pane->specifierForID("DEFAULTS_HAPTIC_RADIO_ID"));
        EXPECT_EQ(radio->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>()->identifier(), c.checked) << c.state;
    }

    // Picking the prominent haptic in the choice stores 2.
    auto chosen = open();
    chosen->table()->numberOfSections();
    ASSERT_TRUE(UXTestDriver::selectRow(*chosen->table(), *chosen->indexPathForSpecifier(chosen->specifierForID("PROMINENT_HAPTIC_RADIO_ID"))));
    EXPECT_EQ(JAKVolumeControllerTesting::watchState().hapticState, 2);

    JAKWatchAudioState off;
    off.hapticState = 0;
    JAKVolumeControllerTesting::setWatchState(off);
    auto pane = open();
    pane->setHapticStateSpecifier(true, nullptr);
    EXPECT_EQ(JAKVolumeControllerTesting::watchState().hapticState, 1) << "switching on picks the default haptic";
    EXPECT_TRUE(has(pane->specifiers(), "PROMINENT_HAPTIC_RADIO_ID")) << "the rows are rebuilt";
}

TEST_F(ZEBSoundsControllerTests, GlyphsAreStrictAndAVolumeWhileUnavailableIsDropped) {
    startWatch();
    auto pane = open();
    ASSERT_TRUE(pane->volumeSliderDownEnabled());
    ASSERT_NE(pane->volumeSliderDownEnabled(), pane->volumeSliderDownDisabled());
    auto left = [](const XTSpecifierRef& row) { return row->propertyForKey(XTSliderLeftImageKey).objectValue(); };
    struct Case {
        double value;
        bool highlighted;
    };
    for (const Case& c : {Case{0.0635, false}, Case{0.0636, true}, Case{0, false}}) {
        pane->setAudioVolumeSpecifier(c.value, pane->audioSlider());
        EXPECT_EQ(left(pane->audioSlider()), c.highlighted ? pane->volumeSliderDownEnabled() : pane->volumeSliderDownDisabled()) << c.value;
    }
    for (const Case& c : {Case{0.001, false}, Case{0.0011, true}}) {
        pane->setHapticIntensitySpecifier(c.value, pane->hapticSlider());
        EXPECT_EQ(left(pane->hapticSlider()), c.highlighted ? pane->hapticSliderDownEnabled() : pane->hapticSliderDownDisabled()) << c.value;
    }

    pane->viewWillAppear(false);
    pane->setAudioVolumeSpecifier(0.5, pane->audioSlider());
    JAKWatchAudioState unavailable = JAKVolumeControllerTesting::watchState();
    unavailable.volumeControlAvailable = false;
    JAKVolumeControllerTesting::setWatchState(unavailable);
    runUntilIdle();
    EXPECT_FALSE(pane->audioSlider()->isEnabled()) << "the watch's change reaches the pane";
    EXPECT_EQ(left(pane->audioSlider()), pane->volumeSliderDownDisabled());
    pane->setAudioVolumeSpecifier(0.9, pane->audioSlider());
    EXPECT_FLOAT_EQ(JAKVolumeControllerTesting::watchState().volume, 0.5f);
    pane->viewWillDisappear(false);
}

TEST_F(ZEBSoundsControllerTests, TheHapticCrownIsTheInvertedDetentsKeyPushedAlone) {
    startWatch({ZEBHapticCrownCapability});
    auto pane = open();
    ASSERT_TRUE(has(pane->specifiers(), "THIMBREL_ID"));
    EXPECT_TRUE(pane->thimbrelState(nullptr).boolValue()) << "absent means on";
    pane->setThimbrelStateSpecifier(false, nullptr);
    EXPECT_EQ(pushes(), (std::vector<std::string>{"com.orvane.Loopra XRVDisableDetents"}));
    auto loopra = QEJDomainAccessor::initWithDomain("com.orvane.Loopra");
    EXPECT_TRUE(loopra->boolForKey("XRVDisableDetents"));
    EXPECT_FALSE(pane->thimbrelState(nullptr).boolValue());

    auto before = pane->loopraDomain();
    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidUnpairNotification);
    runUntilIdle();
    EXPECT_NE(pane->loopraDomain(), before) << "an unpair drops the accessor; the next use makes a new one";
}

TEST_F(ZEBSoundsControllerTests, TapToSpeakNeedsAVoiceForTheWatchLocale) {
    startWatch();
    AECharacterVoiceTesting::setSupportedLocaleIdentifiers({"en_US"});
    auto english = open();
    english->viewWillAppear(false);
    EXPECT_TRUE(has(english->specifiers(), "tap_to_speak_switch")) << "no stored locale reads as en_US";
    english->setPreferenceValueSpecifier(true, english->specifierForID("tap_to_speak_switch"));
    EXPECT_EQ(pushes(), (std::vector<std::string>{"com.orvane.veska TapToSpeakTimeEnabled"}));
    english->viewWillDisappear(false);

    QEJDomainAccessor::initWithDomain(QEJGlobalDomain)->setObjectForKey(std::string("is_IS"), "OrvaneLocale");
    auto icelandic = open();
    icelandic->viewWillAppear(false);
    EXPECT_FALSE(has(icelandic->specifiers(), "tap_to_speak_switch"));
    EXPECT_FALSE(has(icelandic->specifiers(), "[tap_to_speak_group]"));
    icelandic->viewWillDisappear(false);
}

}  // namespace
