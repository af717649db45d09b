/*
 * Drives the unlock placeholder page and the unlock confirmation page through restrictions, watch
 * capabilities, taps and pairing reports, and checks what they show and what the setup engine
 * hears. A page can finish by its button or by the posted report, and the recorded engine calls
 * show that whichever comes second adds nothing. Registry changes and reports are settled with
 * runUntilIdle before their outcome is read. The log, the engine's call list and the count of sent
 * restrictions grow during a test, so they are cleared or sampled where one step has to be
 * measured alone.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "companion/optins/ZEBPasscodePages.h"
#include "companion/optins/ZEBUnlockPages.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXLayoutDirection.h"

namespace {

class ZEBUnlockPagesTests : public ZEBOptinTest {
protected:
    // The screen class is global state that the layout test changes. It is put back here, ahead of
    // the base teardown, so that a later test does not inherit the 375-point layout.
    void TearDown() override {
        XKTSetScreenClass(std::nullopt);
        ZEBOptinTest::TearDown();
    }
    // Off is written as an explicit 0 rather than left alone, so a call with false also undoes an
    // earlier call with true in the same test.
    static void mandatory(bool on) {
        KQDeviceTesting::setRestriction(KQDeviceManagementFeatureAlphanumericPasscodeRequired, on ? 1 : 0);
    }
    // Replaces the watch's whole capability set, so off means a watch with no capabilities at all.
    // The run to idle lets the registry change settle before a page asks about it.
    void autolock(bool on) {
        registry->setCapabilities(watch, on ? std::set<std::string>{ZEBCapabilityAutolock} : std::set<std::string>{});
        runUntilIdle();
    }
    static void report() {
        QDRZizaziPostUnlockPairingCompletedForTesting();
    }
};

// The page runs if the alphanumeric restriction is on, if the minimum length is above 4, or if the
// watch lacks autolock. With autolock present and no alphanumeric rule, a minimum of 5 runs the
// page and a minimum of 4 does not.
TEST_F(ZEBUnlockPagesTests, ThePlaceholderRunsWhenMandatoryForALongPasscodeOrForAWatchWithoutAutolock) {
    struct Case {
        const char* name;
        bool alphanumeric;
        int32_t minimum;
        bool autolock, runs;
        // Null means the capability must not be mentioned in the log: once a restriction has
        // settled the answer, autolock is not looked up. The last two rows reach the lookup and
        // name the line it writes.
        const char* capabilityLog;
    };
    for (const Case& c : std::vector<Case>{{"mandatory, autolock", true, 0, true, true, nullptr},
                                           {"long passcode, autolock", false, 5, true, true, nullptr},
                                           {"nothing, autolock", false, 4, true, false, "hasAutolockCapability YES"},
                                           {"nothing, no autolock", false, 0, false, true, "hasAutolockCapability NO"}}) {
        SCOPED_TRACE(c.name);
        // Without this, a YES or NO line left by an earlier row could satisfy the checks of a
        // later one.
        log().clear();
        mandatory(c.alphanumeric);
        // Set in each row, including those with 0, so that the 5 of the second row does not carry
        // over into the third, which expects the page to stay away.
        KQDeviceTesting::setRestriction(KQDeviceManagementFeatureMinimumPasscodeLength, c.minimum);
        autolock(c.autolock);
        EXPECT_EQ(KQClassHooks::performClassSelector(ZEBUnlockPlaceholderViewController::kqClass(), "controllerNeedsToRun")
                      .boolValue(),
                  c.runs);
        // The mandatory line follows the alphanumeric restriction alone. The long passcode row
        // expects NO here and still expects the page to run.
        EXPECT_TRUE(log().contains(std::string("ZEBUnlockPlaceholderViewController isMandatory ") +
                                   (c.alphanumeric ? "YES" : "NO")));
        EXPECT_EQ(log().contains("hasAutolockCapability"), c.capabilityLog != nullptr);
        if (c.capabilityLog) {
            EXPECT_TRUE(log().contains(c.capabilityLog));
        }
        EXPECT_TRUE(log().contains(std::string("ZEBUnlockPlaceholderViewController controllerNeedsToRun ") +
                                   (c.runs ? "YES" : "NO")));
    }
}

// Showing the placeholder sends the restrictions whether or not unlocking is mandatory; the
// confirmation page differs, as it sends none when unlocking is optional.
TEST_F(ZEBUnlockPagesTests, ThePlaceholderShowsOkOnlyWhenMandatoryAndSendsTheRestrictions) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        mandatory(on);
        // Sampled again in each pass because the count keeps growing; one showing must add exactly
        // one.
        const size_t before = restrictionsSent();
        auto page = show<ZEBUnlockPlaceholderViewController>();
        EXPECT_EQ(restrictionsSent(), before + 1);
        EXPECT_EQ(page->style(), on ? 96u : 64u);
        EXPECT_EQ(bool(page->okayButton()), on);
        EXPECT_EQ(page->detailString(), on ? "Your watch unlocks when you unlock your Telvar while you wear it." : "Unlock your watch when you unlock your Telvar while you wear it.");
        // An answer that was never set reads as true here and fails, so the page has to refuse
        // going back explicitly.
        EXPECT_FALSE(page->controllerAllowsNavigatingBackTo().value_or(true));
    }
}

// Two orders are tried. OK first gives one call that names the next page, and the report first
// gives a bare done; the late event must add no call in either order.
TEST_F(ZEBUnlockPagesTests, ThePlaceholderFinishesOnceWhicheverOfOkAndTheReportComesFirst) {
    mandatory(true);
    auto okFirst = show<ZEBUnlockPlaceholderViewController>();
    okFirst->okayButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // This report arrives after the page has finished. The page has stopped observing by then, so
    // the call list keeps its single entry.
    report();
    runUntilIdle();
    EXPECT_FALSE(okFirst->isObservingUnlockPairing());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done ZEBHealthChoiceViewController"}) << "OK names the health choice page";

    engine->calls.clear();
    auto reportFirst = show<ZEBUnlockPlaceholderViewController>();
    bool onMain = false;
    // Records which queue the engine is called on, since the report below is posted from a
    // background queue.
    engine->onDone = [&] { onMain = KQQueue::main()->isCurrent(); };
    // Written by the background block and read by the test's loop, hence atomic. It turns true
    // after both reports, and waiting for it also keeps the locals captured by reference alive
    // until the block has used them.
    std::atomic<bool> posted = false;
    KQQueue::global()->async([&] {
        report();
        report();
        posted = true;
    });
    while (!posted) runUntilIdle();
    // The flag says that the reports were posted, not that the main queue has handled them. This
    // drains what is left before OK is tapped, so the report really does come first.
    runUntilIdle();
    reportFirst->okayButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_TRUE(onMain) << "handed to the main queue before the engine hears it";
}

// Version 1.2 gives Screen-Passcode, while 2.0 and 5.0 give Screen-Passcode-v2; the Screen-Unlock
// picture of the confirmation page follows the same rule.
TEST_F(ZEBUnlockPagesTests, TheArtworkTakesTheV2SuffixFromVersion2) {
    for (const auto& [version, suffix] : {std::pair{"1.2", ""}, std::pair{"2.0", "-v2"}, std::pair{"5.0", "-v2"}}) {
        registry->setSystemVersion(watch, version);
        runUntilIdle();
        EXPECT_EQ(ZEBUnlockPlaceholderViewController::init()->imageResource(),
                  ZEBDeviceAssetPath(std::string("Screen-Passcode") + suffix));
        // The mandatory picture has a name of its own, so the suffix can be seen on the
        // confirmation page only while unlocking is optional.
        mandatory(false);
        auto page = show<ZEBUnlockConfirmationViewController>();
        EXPECT_EQ(page->watchView()->screenImageName(), ZEBDeviceAssetPath(std::string("Screen-Unlock") + suffix));
        EXPECT_TRUE(shipped(page->watchView()->watchScreenImageView()->image())) << version;
    }
    // The watch is still on 5.0 from the last pass, yet the mandatory picture carries no suffix:
    // this name does not depend on the version.
    mandatory(true);
    auto page = show<ZEBUnlockConfirmationViewController>();
    EXPECT_EQ(page->watchView()->screenImageName(), ZEBDeviceAssetPath("Screen-UnlockMandatory"));
    EXPECT_TRUE(shipped(page->watchView()->watchScreenImageView()->image()));
}

// Positions are checked as a chain from the phone picture downwards: subtitle, detail, then either
// the closing note or the button. Moving one element therefore shifts what hangs below it.
TEST_F(ZEBUnlockPagesTests, TheConfirmationPageLaysOutItsIllustrationTextsAndButton) {
    XKTSetScreenClass(XKTScreenClass::Regular);  // screen type 2
    mandatory(false);
    auto page = show<ZEBUnlockConfirmationViewController>();
    EXPECT_EQ(page->titleString(), ZEBOptinString("UNLOCK_OPTION_TITLE"));
    EXPECT_EQ(page->phoneView()->style(), 1);
    EXPECT_EQ(page->phoneView()->screenImageName(), "Screen-Unlock-Phone-667h");
    EXPECT_NE(page->phoneView()->screenImageView()->image(), nullptr) << "the app's picture of that screen";
    EXPECT_EQ(page->watchView()->style(), 5);
    const GRRect phone = page->phoneView()->frame();
    EXPECT_EQ(phone.origin, (GRPoint{47.5, 158}));
    const GRRect watchFrame = page->watchView()->frame();
    // The watch picture starts exactly where the phone picture ends, and both stand on the same
    // bottom edge.
    EXPECT_EQ(watchFrame.minX(), phone.maxX());
    EXPECT_DOUBLE_EQ(watchFrame.maxY(), phone.maxY());

    auto subtitle = page->subtitleLabel();
    EXPECT_EQ(subtitle->text(), ZEBOptinString("WHAT_IS_THIS"));
    EXPECT_EQ(subtitle->frame().minX(), 35);
    EXPECT_EQ(subtitle->frame().size.width, 375 - 70);
    // Frame top plus first baseline minus cap height is the top of the capitals, so the 30-point
    // gap is measured to the visible letters and not to the label's frame.
    EXPECT_NEAR(subtitle->frame().minY() + subtitle->firstBaseline() - subtitle->font()->capHeight(), phone.maxY() + 30, 1e-6);
    auto detail = page->detailLabel();
    EXPECT_EQ(detail->text(), "Unlock your watch when you unlock your Telvar while you wear it.");
    EXPECT_NEAR(detail->frame().minY() + detail->firstBaseline(), subtitle->frame().minY() + subtitle->lastLineBaseline() + 27,
                1e-6);
    auto sub = page->subDetailLabel();
    EXPECT_EQ(sub->text(), "You can change this later in Passcode settings.");
    EXPECT_NEAR(sub->frame().minY() + sub->firstBaseline(), detail->frame().minY() + detail->lastLineBaseline() + 27, 1e-6);
    EXPECT_TRUE(page->confirmButton()->isHidden());

    // Switches a page that is already on screen. The same label objects must change their text,
    // the closing note loses its text, and the button appears.
    page->setMandatory(true);
    EXPECT_FALSE(page->confirmButton()->isHidden());
    EXPECT_EQ(detail->text(), "Your watch unlocks whenever you unlock your Telvar while you wear it.");
    EXPECT_FALSE(sub->text().has_value());
    const GRRect button = page->confirmButton()->frame();
    EXPECT_EQ(button.minX(), 43.5);
    // 43.5 points on either side make the 87 taken off the 375-point width, which leaves 288.
    EXPECT_EQ(button.size.width, 375 - 87);
    // The button hangs from the detail text's last baseline, because the closing note that stood
    // there is now empty.
    EXPECT_NEAR(button.minY(), detail->frame().minY() + detail->lastLineBaseline() + 25.5, 1e-6);
    EXPECT_TRUE(page->confirmButton()->imageForState(UXControlState::Normal));
}

TEST_F(ZEBUnlockPagesTests, TheBackItemPutsItsLabelBesideTheIndicatorInEitherDirection) {
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        UXSetApplicationLayoutDirection(rightToLeft ? UXUserInterfaceLayoutDirection::RightToLeft
                                                    : UXUserInterfaceLayoutDirection::LeftToRight);
        auto item = ZEBUnlockConfirmationViewController::_fakeBackButtonItemForTargetWithAction(nullptr);
        // Restored as soon as the item is built, so a failed assertion below cannot leave other
        // tests running right to left. The frames checked afterwards are those fixed while
        // building.
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        auto container = item->customView();
        ASSERT_TRUE(container);
        ASSERT_EQ(container->subviews().size(), 3u);
        auto image = std::dynamic_pointer_cast<UXImageView>(container->subviews()[0]);
        auto label = std::dynamic_pointer_cast<UXLabel>(container->subviews()[1]);
        ASSERT_TRUE(image && label);
        EXPECT_EQ(image->image()->renderingMode(), 2);
        EXPECT_EQ(image->image()->flipsForRightToLeftLayoutDirection(), rightToLeft);
        EXPECT_EQ(label->text(), ZEBOptinString("BACK"));
        // The chevron leads on the reading side; the span holds both.
        const double width = label->frame().size.width, chevron = image->frame().size.width;
        // With a chevron 12 wide and a label 40 wide, left to right puts the chevron at 0 and the
        // label at 16; right to left puts the label at 0 and the chevron at 44. The container is
        // 56 wide in both.
        EXPECT_EQ(label->frame(), (GRRect{rightToLeft ? 0 : chevron + 4, 0, width, 24}));
        EXPECT_EQ(image->frame().minX(), rightToLeft ? width + 4 : 0);
        EXPECT_EQ(container->frame().size, (GRSize{chevron + 4 + width, 24}));
        // The third subview is the button. It covers chevron, gap and label, so a tap on any of
        // them counts.
        EXPECT_EQ(container->subviews()[2]->frame().size, container->frame().size);
    }
    auto page = show<ZEBUnlockConfirmationViewController>();
    auto left = page->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(left && left->customView());
    auto button = std::dynamic_pointer_cast<UXButton>(left->customView()->subviews()[2]);
    ASSERT_TRUE(button);
    // Tapping the back item does not leave the page at once; it raises the question about starting
    // over.
    button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    auto alert = alertOver(page);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>("Start Over?"));
}

TEST_F(ZEBUnlockPagesTests, TheConfirmationPageFinishesOnce) {
    mandatory(true);
    const size_t before = restrictionsSent();
    auto byReport = show<ZEBUnlockConfirmationViewController>();
    EXPECT_EQ(restrictionsSent(), before + 1) << "mandatory: the restrictions go to the watch";
    report();
    report();
    // Lets the reports take effect before the tap, which fixes the order being tested.
    runUntilIdle();
    byReport->confirmButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_TRUE(byReport->completed());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_TRUE(log().contains("Unlock Screen Done: Notification!"));

    engine->calls.clear();
    auto byButton = show<ZEBUnlockConfirmationViewController>();
    byButton->confirmButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    report();
    runUntilIdle();
    byButton->confirmButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // The flag marks completion by the report. A page finished by its button has told the engine
    // it is done and still answers false.
    EXPECT_FALSE(byButton->completed());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_TRUE(log().contains("Unlock Screen Done: Confirmed!"));

    mandatory(false);
    // Sampled after the mandatory showings above, which added to the count; an optional showing
    // must leave it unchanged.
    const size_t optional = restrictionsSent();
    show<ZEBUnlockConfirmationViewController>();
    EXPECT_EQ(restrictionsSent(), optional);
}

}  // namespace
