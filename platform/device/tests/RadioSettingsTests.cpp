/*
 * Checks that airplane mode is one state shared by separate RadioSettings objects, that delegates
 * hear real changes on the queue given at creation, and that the model names follow the device
 * answers.
 */
#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/device/RadioSettings.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class RadioSettingsTest : public KQTestEnvironment {};

struct Counter : RadioSettingsDelegate {
    KQQueueRef queue;
    int changes = 0;
    bool onQueue = true;
    void airplaneModeChanged() override {
        ++changes;
        // Stays false after one call on the wrong queue, so later correct calls cannot hide it.
        onQueue = onQueue && queue->isCurrent();
    }
};

TEST_F(RadioSettingsTest, DelegatesHearChangesOnTheirQueueAndFreshObjectsAnswerTheState) {
    auto queue = KQQueue::serial("radio");
    auto settings = RadioSettings::initWithQueue(queue);
    auto counter = std::make_shared<Counter>();
    counter->queue = queue;
    settings->setDelegate(counter);
    EXPECT_FALSE(settings->airplaneMode());
    // The change goes through a second object, so the delegate of the first hears it only if the
    // state is shared.
    RadioSettings::init()->setAirplaneMode(true);
    runUntilIdle();
    EXPECT_EQ(counter->changes, 1);
    EXPECT_TRUE(counter->onQueue);
    EXPECT_TRUE(settings->airplaneMode());
    EXPECT_TRUE(RadioSettings::init()->airplaneMode());
    settings->setAirplaneMode(true);
    runUntilIdle();
    EXPECT_EQ(counter->changes, 1) << "no change, no call";
}

TEST_F(RadioSettingsTest, ModelAnswers) {
    EXPECT_FALSE(KQDeviceHardwareModelString());
    // With no answer set, the name falls back to "Phone", while the hardware model above has no
    // fallback and is simply absent.
    EXPECT_EQ(KQDeviceModelName(), "Phone");
    KQDeviceTesting::setAnswer("HWModelStr", "RB42");
    KQDeviceTesting::setAnswer("DeviceName", "Slabrin");
    EXPECT_EQ(KQDeviceHardwareModelString(), "RB42");
    EXPECT_EQ(KQDeviceModelName(), "Slabrin");
}

}  // namespace
