/*
 * Injects key events into the HID system and checks the button notifications that the broadcaster
 * posts for them. An observer in the fixture turns a notification into a string in posted_, and
 * the tests compare that list. Buttons report on release, while the white telephone key also has a
 * timed long press, so tests move the clock by hand. The order of keys matters, because a long
 * press leaves state behind that affects the next white release.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone/carscreen/PHDashloHardwareControlsBroadcaster.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/device/KQHIDEventSystemClient.h"
#include "platform/notify/KQNotificationCenter.h"

namespace {
// HID usage pages. A usage number has a meaning within its page alone, so the helpers below take
// both.
constexpr int64_t kTelephony = 0x0B, kKeyboard = 0x07;

class BroadcasterTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        token_ = KQNotificationCenter::defaultCenter().addObserverForName(
            PHDashloHardwareControlEventNotification, nullptr, nullptr, [this](const KQNotification& n) {
                // Checked inside the observer, so a test that receives a post also checks that it
                // came on the main queue.
                EXPECT_TRUE(KQQueue::main()->isCurrent());
                std::string entry = n.userInfo.get(kPHDashloHardwareControlButtonNameKey).stringValue();
                auto value = n.userInfo.get(kPHDashloHardwareControlKeypadValueKey);
                // Keypad buttons carry a value as well, giving entries such as
                // "kPHDashloHardwareControlButtonKeypad 5"; other buttons leave it out and the
                // name stands alone.
                if (!value.isNil()) entry += " " + value.stringValue();
                posted_.push_back(entry);
            });
        broadcaster_ = PHDashloHardwareControlsBroadcaster::init();
    }
    void TearDown() override {
        // The observer captures this fixture, so it must be gone before the fixture is.
        KQNotificationCenter::defaultCenter().removeObserver(token_);
        broadcaster_ = nullptr;
        PhoneTest::TearDown();
    }
    // A key of the car's telephony device (page 11) or its keyboard (page 7).
    void key(int64_t page, int64_t usage, bool down) {
        KQHIDEventSystemTesting::injectKeyboardEvent(page, usage, down, page == kKeyboard ? 7 : 11, 1);
        runUntilIdle();
    }
    void press(int64_t page, int64_t usage) {
        key(page, usage, true);
        key(page, usage, false);
    }
    KQObserverToken token_;
    std::shared_ptr<PHDashloHardwareControlsBroadcaster> broadcaster_;
    std::vector<std::string> posted_;
};

TEST_F(BroadcasterTest, ReleasedKeysPostTheirButtonAndKeypadValueKeyDownsNothing) {
    struct Case {
        int64_t page, usage;
        std::vector<std::string> posted;
    };
    // Telephony usages 0xB0 to 0xB9 are the digits, so 0xB5 less 0xB0 gives 5; star and hash
    // follow. The last two rows have no button and must stay silent on release too.
    const Case cases[] = {
        {kTelephony, 0x20, {"kPHDashloHardwareControlButtonGreenTelephone"}},
        {kTelephony, 0x26, {"kPHDashloHardwareControlButtonRedTelephone"}},
        {kTelephony, 0x2F, {"kPHDashloHardwareControlButtonMute"}},
        {kTelephony, 0xB0, {"kPHDashloHardwareControlButtonKeypad 0"}},
        {kTelephony, 0xB5, {"kPHDashloHardwareControlButtonKeypad 5"}},
        {kTelephony, 0xB9, {"kPHDashloHardwareControlButtonKeypad 9"}},
        {kTelephony, 0xBA, {"kPHDashloHardwareControlButtonKeypad *"}},
        {kTelephony, 0xBB, {"kPHDashloHardwareControlButtonKeypad #"}},
        {kKeyboard, 0x2A, {"kPHDashloHardwareControlButtonDelete"}},
        {kTelephony, 0x22, {}},
        {kKeyboard, 0x04, {}},
    };
    for (const auto& c : cases) {
        posted_.clear();
        key(c.page, c.usage, true);
        EXPECT_TRUE(posted_.empty()) << c.usage;
        key(c.page, c.usage, false);
        EXPECT_EQ(posted_, c.posted) << c.usage;
    }
}

TEST_F(BroadcasterTest, WhiteTelephoneShortAndLongPresses) {
    key(kTelephony, 0x21, true);
    // 0.4 seconds is still a short press, posted on release. The 0.5 seconds used below already
    // count as long, and that post comes while the key is still down.
    advance(0.4);
    key(kTelephony, 0x21, false);
    EXPECT_EQ(posted_, std::vector<std::string>{"kPHDashloHardwareControlButtonWhiteTelephone"});

    posted_.clear();
    key(kTelephony, 0x21, true);
    advance(0.5);
    runUntilIdle();
    EXPECT_EQ(posted_, std::vector<std::string>{"kPHDashloHardwareControlButtonWhiteTelephoneLongPress"});
    key(kTelephony, 0x21, false);
    EXPECT_EQ(posted_.size(), 1u) << "the release after a long press posts nothing";
    // The long press marks the coming white release to be ignored, and that release uses the mark
    // up.
    EXPECT_EQ(broadcaster_->eventTypeToIgnore(), std::nullopt);
}

TEST_F(BroadcasterTest, AnotherKeyCancelsTheLongPressAndUnmappedKeysStartNoTimer) {
    key(kTelephony, 0x21, true);
    advance(0.2);
    key(kKeyboard, 0x04, true);  // unmapped, still cancels
    // A full second would be enough for a long press, so the missing post shows that the timer was
    // cancelled. The release then counts as a short press.
    advance(1);
    key(kTelephony, 0x21, false);
    EXPECT_EQ(posted_, std::vector<std::string>{"kPHDashloHardwareControlButtonWhiteTelephone"});

    posted_.clear();
    // This key has a button but no long press, so holding it posts nothing.
    key(kKeyboard, 0x2A, true);
    advance(1);
    EXPECT_TRUE(posted_.empty());
}

TEST_F(BroadcasterTest, ALostReleaseAfterALongPressDropsTheNextWhiteRelease) {
    key(kTelephony, 0x21, true);
    advance(0.6);
    runUntilIdle();
    // A green press goes through without clearing the mark left by the long press. The first white
    // release after it is therefore swallowed, and the second one posts.
    press(kTelephony, 0x20);  // the white release never came
    press(kTelephony, 0x21);
    press(kTelephony, 0x21);
    EXPECT_EQ(posted_, (std::vector<std::string>{"kPHDashloHardwareControlButtonWhiteTelephoneLongPress",
                                                 "kPHDashloHardwareControlButtonGreenTelephone",
                                                 "kPHDashloHardwareControlButtonWhiteTelephone"}));
}

TEST_F(BroadcasterTest, OneLongPressSlotForTheProcessAndDevicesOfOtherPagesUnheard) {
    auto second = PHDashloHardwareControlsBroadcaster::init();
    key(kTelephony, 0x21, true);  // both broadcasters hear it; the second timer replaces the first
    advance(0.6);
    runUntilIdle();
    EXPECT_EQ(posted_, std::vector<std::string>{"kPHDashloHardwareControlButtonWhiteTelephoneLongPress"});
    second = nullptr;

    posted_.clear();
    // The same green release posts when it comes from the telephony device; with 12 in place of 11
    // as the device's page, the broadcaster does not hear it.
    KQHIDEventSystemTesting::injectKeyboardEvent(kTelephony, 0x20, false, 12, 1);
    runUntilIdle();
    EXPECT_TRUE(posted_.empty());
}

TEST_F(BroadcasterTest, GoingAwayUnschedulesTheClientButAPendingLongPressStillFires) {
    key(kTelephony, 0x21, true);
    std::weak_ptr<PHDashloHardwareControlsBroadcaster> weak = broadcaster_;
    // The pending long press holds a strong reference. Once it has fired, the broadcaster is
    // destroyed and its HID client goes with it, so the later green press reaches nobody.
    broadcaster_ = nullptr;
    EXPECT_FALSE(weak.expired()) << "the pending long press keeps it";
    advance(0.6);
    runUntilIdle();
    EXPECT_EQ(posted_, std::vector<std::string>{"kPHDashloHardwareControlButtonWhiteTelephoneLongPress"});
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(KQHIDEventSystemTesting::liveClientCount(), 0u);
    posted_.clear();
    press(kTelephony, 0x20);
    EXPECT_TRUE(posted_.empty());
}
}  // namespace
