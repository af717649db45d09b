/*
 * Tests the hooks between the keypad and system services: the sound preference observer, the key
 * click switch and the keyboard delegate. Each test acts through a hook and reads the effect from
 * the platform's test doubles or shared objects. Posted notifications arrive through the run loop,
 * so a test runs it until idle before counting calls.
 */
#include <gtest/gtest.h>

#include "calculator/interface/KelpraNotificationObserver.h"
#include "calculator/interface/SystemHooks.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/KQSystemSoundTesting.h"
#include "platform/ui/UXAccessibilityTesting.h"

class SystemHooksTests : public KQTestEnvironment {};

TEST_F(SystemHooksTests, ObserverRunsItsHandlerForEachChangeUntilStopped)
{
    auto observer = KelpraNotificationObserver::init();
    int calls = 0;
    observer->startListeningForSoundPreferenceChangesWithHandler([&] { ++calls; });
    EXPECT_TRUE(observer->soundPreferenceChangeHandler());

    // Posted right after start: the registration is already in place.
    KQKelpra::post(kSoundPreferencesChangedNotification);
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    // A notification of another name must not reach the handler.
    KQKelpra::post("com.orvane.preferences.other");
    runUntilIdle();
    EXPECT_EQ(calls, 1);

    observer->stopListeningForSoundPreferenceChanges();
    EXPECT_FALSE(observer->soundPreferenceChangeHandler());
    KQKelpra::post(kSoundPreferencesChangedNotification);
    runUntilIdle();
    // Calls the observer's callback directly after the stop: with the handler cleared it must do
    // nothing and not fail.
    observer->soundPreferencesChanged();
    EXPECT_EQ(calls, 1);
}

TEST_F(SystemHooksTests, ChangeAfterTheObserverIsGoneReachesNoOne)
{
    int calls = 0;
    {
        // The observer goes out of scope while still listening, so its destruction alone has to
        // end the delivery.
        auto observer = KelpraNotificationObserver::init();
        observer->startListeningForSoundPreferenceChangesWithHandler([&] { ++calls; });
    }
    KQKelpra::post(kSoundPreferencesChangedNotification);
    runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST_F(SystemHooksTests, KeyClickSwitchSetsTheSoundProperty)
{
    constexpr uint32_t property = KQFourCharCode("act!");
    // The property is kept per sound, and the sound's number in byte form is the key under which
    // the value is looked up.
    KQData sound = KQSystemSoundTesting::bytesOfInt32(1104);
    EXPECT_EQ(calc_AudioServicesSetKeyboardClicksEnabled(1), KQSystemSound::kStatusOK);
    EXPECT_EQ(KQSystemSoundTesting::int32OfBytes(*KQSystemSoundTesting::propertyValue(property, sound)), 1);
    calc_AudioServicesSetKeyboardClicksEnabled(0);
    EXPECT_EQ(KQSystemSoundTesting::int32OfBytes(*KQSystemSoundTesting::propertyValue(property, sound)), 0);

    // Makes the next set call fail; the hook must hand that status back unchanged. The failed call
    // is recorded too, which makes three.
    KQSystemSoundTesting::failNextSetProperty(-1);
    EXPECT_EQ(calc_AudioServicesSetKeyboardClicksEnabled(1), -1);
    EXPECT_EQ(KQSystemSoundTesting::propertyCalls().size(), 3u);
}

class KeyHandlingObject : public KQObject {
    KQ_CLASS(KeyHandlingObject, KQObject)

public:
    // Uses new because make_shared cannot reach the protected constructor.
    static std::shared_ptr<KeyHandlingObject> make() { return std::shared_ptr<KeyHandlingObject>(new KeyHandlingObject()); }

protected:
    KeyHandlingObject() = default;
};

TEST_F(SystemHooksTests, KeyboardDelegateIsHandedOverOnlyWhileTheScreenReaderRuns)
{
    auto keyboard = UXKeyboardImplementation::sharedInstance();
    auto view = KeyHandlingObject::make();

    KeyboardImplementation::setDelegate(view);
    EXPECT_EQ(keyboard->delegate(), nullptr);
    EXPECT_FALSE(keyboard->suppressesUpdateLayout());

    UXAccessibilityTesting::setScreenReaderRunning(true);
    // Set again because the first call, made with the screen reader off, left nothing behind.
    KeyboardImplementation::setDelegate(view);
    EXPECT_EQ(keyboard->delegate(), view);
    EXPECT_TRUE(keyboard->suppressesUpdateLayout());
}
