/*
 * Checks which controllers hear of a change to the shared watch state, and that a volume write is
 * dropped while control is unavailable. Each Recorder notes its callbacks as short words in order
 * of arrival, and the first test compares those lists once the queues have run. The state outlives
 * a single controller, so SetUp resets it before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kits/volumecontrol/JAKVolumeController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

struct Recorder : JAKVolumeControllerDelegate {
    std::vector<std::string> heard;
    void volumeControllerDidUpdateVolumeValue(JAKVolumeController&) override { heard.push_back("volume"); }
    void volumeControllerDidUpdateVolumeControlAvailibility(JAKVolumeController&) override { heard.push_back("available"); }
    void volumeControllerDidUpdateHapticIntensity(JAKVolumeController&) override { heard.push_back("haptic"); }
    void volumeControllerDidUpdateSystemMutedState(JAKVolumeController&) override { heard.push_back("muted"); }
    void volumeControllerDidUpdateProminentHapticState(JAKVolumeController&) override { heard.push_back("prominent"); }
    void volumeControllerDidUpdateHapticState(JAKVolumeController&) override { heard.push_back("state"); }
};

class JAKVolumeControllerTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        JAKVolumeControllerTesting::reset();
    }
};

TEST_F(JAKVolumeControllerTests, AChangeReachesTheOtherObserversAndTheWatchSideReachesAll) {
    auto pane = JAKVolumeController::proxyVolumeControllerWithAudioCategory("RingtonePreview");
    auto other = JAKVolumeController::proxyVolumeControllerWithAudioCategory("RingtonePreview");
    // setDelegate holds its argument weakly, so these locals are what keep the recorders alive.
    auto paneHears = std::make_shared<Recorder>(), otherHears = std::make_shared<Recorder>();
    pane->setDelegate(paneHears);
    other->setDelegate(otherHears);
    pane->beginObservingVolume();
    other->beginObservingVolume();

    pane->setHapticState(2);
    pane->setSystemMuted(true);
    runUntilIdle();
    EXPECT_TRUE(paneHears->heard.empty()) << "the controller that changed it is not told";
    // Each write queues its own block, so the words come in the order of the writes.
    EXPECT_EQ(otherHears->heard, (std::vector<std::string>{"state", "muted"}));
    EXPECT_EQ(other->hapticState(), 2);
    EXPECT_TRUE(other->isMuted());

    JAKWatchAudioState watch = JAKVolumeControllerTesting::watchState();
    watch.volume = 0.25f;
    watch.prominentHaptic = true;
    JAKVolumeControllerTesting::setWatchState(watch);
    // The callbacks for the watch's change are already queued here. Ending observation before the
    // queue runs still silences this controller, because the block checks again.
    other->endObservingVolume();
    runUntilIdle();
    // One write that changes two fields is told in the order the fields are compared, volume
    // before prominent haptic.
    EXPECT_EQ(paneHears->heard, (std::vector<std::string>{"volume", "prominent"}));
    EXPECT_EQ(otherHears->heard.size(), 2u) << "a controller that stopped observing hears nothing more";
}

TEST_F(JAKVolumeControllerTests, AVolumeWrittenWhileUnavailableIsDropped) {
    auto controller = JAKVolumeController::proxyVolumeControllerWithAudioCategory("RingtonePreview");
    JAKWatchAudioState watch;
    watch.volume = 0.4f;
    watch.volumeControlAvailable = false;
    JAKVolumeControllerTesting::setWatchState(watch);
    // The 0.9 is discarded, not kept for later, so it has to be written again once control is
    // back.
    controller->setVolumeValue(0.9f);
    EXPECT_FLOAT_EQ(controller->volumeValue(), 0.4f);
    watch.volumeControlAvailable = true;
    JAKVolumeControllerTesting::setWatchState(watch);
    controller->setVolumeValue(0.9f);
    EXPECT_FLOAT_EQ(controller->volumeValue(), 0.9f);
}

}  // namespace
