/*
 * Tests the device object's radio and ringer state, its ringer registration, the audio route glyph
 * and the dual-SIM check. The fixture counts the notifications that the device posts; a test
 * changes the system's state, runs the queues until idle and compares the counts. Observers are
 * tied to one device object, so `observe` must come after `device` is made.
 */
#include <gtest/gtest.h>

#include "phone/shared/PHDevice.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Sets the state before posting, so a listener that reads it on the notification sees the new
// value. The token serves only this call; the state stays with the name after the cancel, which
// lets a test set it before any device exists.
void setRinger(uint64_t state) {
    int token = KQKelpra::registerCheck(PHDeviceRingerStateNotification);
    KQKelpra::setState(token, state);
    KQKelpra::post(PHDeviceRingerStateNotification);
    KQKelpra::cancel(token);
}

class PhoneDeviceTest : public KQTestEnvironment {
protected:
    int radioPosts = 0, ringerPosts = 0;
    bool radioAtPost = false, postedOnMain = true;
    PHDeviceRef device;
    KQObserverToken radioToken, ringerToken;

    void observe() {
        auto& center = KQNotificationCenter::defaultCenter();
        radioToken = center.addObserverForName(PHDeviceCellularRadioEnabledDidChangeNotification, device.get(), nullptr,
                                               [this](const KQNotification&) {
                                                   ++radioPosts;
                                                   // The getter is read inside the observer, to catch a
                                                   // post that goes out before the stored value has
                                                   // changed.
                                                   radioAtPost = device->isCellularRadioEnabled();
                                                   // Once one post arrives off the main queue this
                                                   // stays false, whatever later posts do.
                                                   postedOnMain = postedOnMain && KQQueue::main()->isCurrent();
                                               });
        ringerToken = center.addObserverForName(PHDeviceRingerSwitchDidChangeNotification, device.get(), nullptr,
                                                [this](const KQNotification&) { ++ringerPosts; });
    }
    // The observers capture the fixture, so they go first. The device is released before the base
    // teardown, because letting it go also cancels its ringer token and needs the environment
    // still in place.
    void TearDown() override {
        KQNotificationCenter::defaultCenter().removeObserver(radioToken);
        KQNotificationCenter::defaultCenter().removeObserver(ringerToken);
        device.reset();
        KQTestEnvironment::TearDown();
    }
};

TEST_F(PhoneDeviceTest, FirstValuesComeWithoutNotificationsThenEachChangePostsOnce) {
    RadioSettings::init()->setAirplaneMode(true);
    setRinger(1);
    // Drains the posts made above, so none of them can reach the device created next.
    runUntilIdle();
    device = PHDevice::init();
    observe();
    EXPECT_FALSE(device->isCellularRadioEnabled());
    EXPECT_TRUE(device->isRingerSwitchEnabled());
    runUntilIdle();
    // Neither count can go below zero, so a sum of 0 proves both are 0.
    EXPECT_EQ(radioPosts + ringerPosts, 0) << "the first values are set silently";

    RadioSettings::init()->setAirplaneMode(false);  // leaving airplane mode
    runUntilIdle();
    EXPECT_EQ(radioPosts, 1);
    EXPECT_TRUE(radioAtPost) << "the getter already answers the new value";
    EXPECT_TRUE(postedOnMain);

    // The ring switch is heard through its system-wide notification alone.
    setRinger(1);  // unchanged
    runUntilIdle();
    EXPECT_EQ(ringerPosts, 0);
    // Only this call changes the state, from 1 to 0, so the count goes from 0 to 1.
    setRinger(0);
    runUntilIdle();
    EXPECT_EQ(ringerPosts, 1);
    EXPECT_FALSE(device->isRingerSwitchEnabled());
}

TEST_F(PhoneDeviceTest, RingerTokenRegistration) {
    device = PHDevice::init();
    // -1 stands for no token, and reading its state gives 0 rather than an error.
    EXPECT_EQ(device->stateForNotifyToken(-1), 0u);
    int32_t token = device->ringerStateNotifyToken();
    EXPECT_NE(token, -1);
    device->registerForRingerStateNotifications();
    EXPECT_EQ(device->ringerStateNotifyToken(), token) << "registering twice registers once";
    device->unregisterForRingerStateNotifications();
    EXPECT_EQ(device->ringerStateNotifyToken(), -1);
    // Dropping the number is not enough: the token itself must have been cancelled.
    EXPECT_FALSE(KQKelpra::isValid(token));
    EXPECT_FALSE(device->fetchRingerSwitchEnabled()) << "an unset token reads state 0";
}

TEST_F(PhoneDeviceTest, ReleaseUnregisters) {
    device = PHDevice::init();
    // The token is copied out, because the device is gone when it is checked.
    int32_t token = device->ringerStateNotifyToken();
    runUntilIdle();
    device.reset();
    EXPECT_FALSE(KQKelpra::isValid(token));
}

TEST_F(PhoneDeviceTest, RadioSettingsSetterAndRouteGlyph) {
    device = PHDevice::init();
    auto radios = RadioSettings::init();
    device->setRadioSettings(radios);
    EXPECT_EQ(device->radiosPreferences(), radios);
    struct Case {
        const char* model;
        const char* glyph;
    } cases[] = {{"Slabrin", PHAudioRouteGlyphTablet}, {"Muvelo", PHAudioRouteGlyphMediaPlayer},
                 {"Phone", PHAudioRouteGlyphPhone}, {"slabrin", PHAudioRouteGlyphPhone}};
    // The device name is read afresh on each call, so one device serves all the rows without a
    // reset. The last row, in lower case, shows that the match minds case and falls back to the
    // phone glyph.
    for (const auto& c : cases) {
        KQDeviceTesting::setAnswer("DeviceName", c.model);
        EXPECT_EQ(device->audioRouteGlyphImage(), c.glyph) << c.model;
    }
}

// No answer, an all-capitals spelling and a trailing space must each give false, so the model is
// neither trimmed nor folded to one case before the comparison.
TEST_F(PhoneDeviceTest, DyadixMatchesTheModelSetExactly) {
    struct Case {
        std::optional<const char*> model;
        bool capable;
    } cases[] = {{std::nullopt, false}, {"dyadix-3-board", true}, {"Dyadix-6-prod", true},
                 {"DYADIX-1-PROD", false}, {"dyadix-1-prod ", false}};
    EXPECT_EQ(PHDeviceDyadixModels().size(), 12u);
    for (const auto& c : cases) {
        KQDeviceTesting::setAnswer("HWModelStr", c.model ? KQValue(*c.model) : KQValue());
        // The result is remembered in a shared instance. Without this reset the first row's false
        // would answer for all the rows.
        kq::detail::resetSharedInstancesForTesting();  // a new process
        EXPECT_EQ(PHDevice::isDyadixCapable(), c.capable) << c.model.value_or("none");
    }
    // No reset this time, so the false from the last row must hold although the model has changed.
    KQDeviceTesting::setAnswer("HWModelStr", "dyadix-2-prod");
    EXPECT_FALSE(PHDevice::isDyadixCapable()) << "decided once";
}

}  // namespace
