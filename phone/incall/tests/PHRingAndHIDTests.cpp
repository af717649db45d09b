#include <gtest/gtest.h>

#include "phone/incall/PHHIDEventMonitor.h"
#include "phone/incall/PHRingHighlightView.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class RingHighlightTest : public KQTestEnvironment {};

TEST_F(RingHighlightTest, TheRingSizeFollowsTheScreenHeight) {
    UXScreenTesting::configureMainScreen({320, 480}, 2);
    EXPECT_EQ(PHRingHighlightView::ringSize(), (GRSize{65, 65}));
    UXScreenTesting::configureMainScreen({320, 568}, 2);
    EXPECT_EQ(PHRingHighlightView::ringSize(), (GRSize{75, 75}));
    UXScreenTesting::configureMainScreen({768, 1024}, 2);
    EXPECT_EQ(PHRingHighlightView::ringSize(), (GRSize{75, 75})) << "a tablet at its threshold";
}

TEST_F(RingHighlightTest, FiveLayersInOrderWithTheirFilters) {
    auto ring = PHRingHighlightView::initWithFrame({0, 0, 75, 75});
    const auto& layers = ring->layer()->sublayers();
    ASSERT_EQ(layers.size(), 5u);
    EXPECT_EQ(layers[0], ring->luminanceRingLayer());
    EXPECT_EQ(layers[1], ring->dodgeRingLayer());
    EXPECT_EQ(layers[2], ring->highlightLuminanceLayer()) << "inserted below the highlight dodge layer";
    EXPECT_EQ(layers[3], ring->highlightDodgeLayer());
    EXPECT_EQ(layers[4], ring->selectionLayer());
    EXPECT_EQ(layers[0]->compositingFilter(), std::optional<std::string>(UXCompositingFilterPlusL));
    EXPECT_EQ(layers[1]->compositingFilter(), std::optional<std::string>(UXCompositingFilterColorDodgeBlendMode));
    EXPECT_EQ(layers[2]->compositingFilter(), std::optional<std::string>(UXCompositingFilterPlusL));
    EXPECT_EQ(layers[3]->compositingFilter(), std::optional<std::string>(UXCompositingFilterColorDodgeBlendMode));
    EXPECT_FALSE(layers[4]->compositingFilter());
    EXPECT_EQ(layers[3]->frame(), (GRRect{1.5, 1.5, 72, 72}));
    EXPECT_EQ(layers[3]->cornerRadius(), 36);
    EXPECT_EQ(layers[2]->frame(), layers[3]->frame());
    EXPECT_FALSE(ring->layer()->allowsGroupBlending());
    EXPECT_FALSE(ring->layer()->allowsGroupOpacity());
    EXPECT_FALSE(ring->isUserInteractionEnabled());

    auto image = layers[0]->contents();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->operations().size(), 1u);
    const auto& fill = image->operations()[0];
    ASSERT_TRUE(fill.evenOddHole);
    EXPECT_EQ(fill.path->cornerRadius(), 37.5);
    EXPECT_EQ(fill.evenOddHole->bounds(), (GRRect{1.5, 1.5, 72, 72}));
    EXPECT_EQ(fill.evenOddHole->cornerRadius(), 36);
}

TEST_F(RingHighlightTest, LooksChangeInShortTransactions) {
    auto ring = PHRingHighlightView::initWithFrame({0, 0, 75, 75});
    ring->setHighlighted(true);
    ring->setSelected(true);
    EXPECT_EQ(ring->highlightDodgeLayer()->opacity(), 0) << "selection hides the highlight dodge";
    EXPECT_EQ(ring->highlightLuminanceLayer()->opacity(), 1);
    ring->setSelected(false);
    EXPECT_EQ(ring->selectionLayer()->opacity(), 0);
    EXPECT_EQ(ring->highlightDodgeLayer()->opacity(), 0) << "deselecting leaves the highlight dodge as selecting left it";
    EXPECT_EQ(ring->highlightLuminanceLayer()->opacity(), 1);
    ring->setHighlighted(true);
    EXPECT_EQ(ring->highlightDodgeLayer()->opacity(), 1);
    for (double d : UXTransaction::_committedAnimationDurations()) EXPECT_EQ(d, PHRingHighlightView::kStateAnimationDuration);
    EXPECT_EQ(UXTransaction::_committedAnimationDurations().size(), 4u);
}

TEST_F(RingHighlightTest, TheDisabledOpacityFollowsTheGraphicsQuality) {
    auto ring = PHRingHighlightView::initWithFrame({0, 0, 75, 75});
    ring->setEnabled(false);
    EXPECT_EQ(ring->luminanceRingLayer()->opacity(), 0.4);
    KQDeviceTesting::setAnswer(UXDeviceAnswerGraphicsQuality, KQValue(int64_t(10)));
    ring->setEnabled(false);
    EXPECT_EQ(ring->dodgeRingLayer()->opacity(), 0.8);
    ring->setEnabled(true);
    EXPECT_EQ(ring->luminanceRingLayer()->opacity(), 1);
}

class HIDMonitorTest : public KQTestEnvironment {
protected:
    std::shared_ptr<PHHIDEventMonitor> monitor = PHHIDEventMonitor::HIDEventMonitor();
    void TearDown() override {
        monitor.reset();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
};

TEST_F(HIDMonitorTest, TelephonyKeysAreLoggedByPageAndUsageName) {
    monitor->start();
    runUntilIdle();
    KQHIDEventSystemTesting::injectKeyboardEvent(12, 233, true);
    KQHIDEventSystemTesting::injectKeyboardEvent(9, 233, true);
    KQHIDEventSystemTesting::injectKeyboardEvent(7, 46, false);
    KQHIDEventSystemTesting::injectKeyboardEvent(11, 99, true);
    KQHIDEventSystemTesting::injectKeyboardEvent(12, 233, true, 12, 1);  // a device the monitor does not match
    runUntilIdle();
    EXPECT_EQ(log().count("keyDown:"), 3u) << "page 9 and the unmatched device log nothing";
    EXPECT_TRUE(log().containsLine("12 - 233 keyDown: 1 (kUsagePage_Consumer - kUsage_Csmr_VolumeIncrement)"));
    EXPECT_TRUE(log().containsLine("7 - 46 keyDown: 0 (kUsagePage_KeyboardOrKeypad - kUsage_Tfon_Ring)"));
    EXPECT_TRUE(log().containsLine("11 - 99 keyDown: 1 (kUsagePage_Telephony - (null))"));
}

TEST_F(HIDMonitorTest, UsageNamesGoByNumber) {
    const std::pair<int64_t, const char*> names[] = {
        {32, "kUsage_Tfon_HookSwitch"}, {176, "kUsage_Tfon_PhoneKey0"}, {185, "kUsage_Tfon_PhoneKey9"},
        {186, "kUsage_Tfon_PhoneKeyStar"}, {187, "kUsage_Tfon_PhoneKeyPound"}, {234, "kUsage_Csmr_VolumeDecrement"},
        {64, "kUsage_Csmr_Menu"}};
    for (auto [usage, name] : names) EXPECT_EQ(PHHIDEventMonitor::stringFromHIDUsage(usage), std::string(name)) << usage;
    EXPECT_FALSE(PHHIDEventMonitor::stringFromHIDUsage(175));
    EXPECT_FALSE(PHHIDEventMonitor::stringFromHIDUsagePage(9));
}

TEST_F(HIDMonitorTest, StartAndStopAreIdempotentAndRunOnTheMonitorsQueue) {
    const std::string label = monitor->dispatchQueue()->label();
    EXPECT_EQ(label.substr(label.size() - std::string(".PHHIDEventMonitor.dispatchQueue").size()),
              ".PHHIDEventMonitor.dispatchQueue");
    monitor->start();
    monitor->start();
    runUntilIdle();
    EXPECT_EQ(KQHIDEventSystemTesting::liveClientCount(), 1u);
    monitor->stop();
    monitor->stop();
    runUntilIdle();
    EXPECT_EQ(KQHIDEventSystemTesting::liveClientCount(), 0u);
    monitor->start();
    runUntilIdle();
    monitor.reset();
    runUntilIdle();
    EXPECT_EQ(KQHIDEventSystemTesting::liveClientCount(), 0u) << "the monitor's end releases the client";
    const auto journal = KQHIDEventSystemTesting::journal();
    ASSERT_EQ(journal.size(), 6u);
    for (const auto& entry : journal) EXPECT_EQ(entry.substr(entry.find(" on ") + 4), label) << entry;
}

TEST_F(HIDMonitorTest, AClientTheSystemRefusesLeavesTheMonitorStopped) {
    KQHIDEventSystemTesting::failNextCreate();
    monitor->start();
    runUntilIdle();
    EXPECT_FALSE(monitor->HIDEventSystemClient());
    monitor->start();
    runUntilIdle();
    EXPECT_TRUE(monitor->HIDEventSystemClient()) << "a later start tries again";
}

}  // namespace
