/*
 * Launches the app, adds calls through the telephony test support and looks at which page the root
 * view controller presents. Calls change outside the app's own code, so the tests run the queues
 * until idle before they look at the page. One test follows a single call from sending to its end
 * by the button; the other covers who gets a page and how the callee is written. One seeded
 * contact, Ann, supplies the name that a number can resolve to.
 */
#include "phone/incall/PHBottomBarButton.h"
#include "phone/incall/PHInCallViewController.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

class PHInCallViewControllerTest : public PhoneAppTest {
protected:
    void SetUp() override {
        PhoneAppTest::SetUp();
        // The expected labels, such as "calling…" and "Voicemail", are compared as shown text, so
        // the app's string tables have to be installed before the launch.
        installCallwrightStringTables(root() + "/Applications/Callwright.app");
        WXTelephonyTesting::setNetworkCountryCode("us");
        auto ann = PCMutableContact::init();
        ann->setGivenName("Ann");
        // Written with spaces, while the calls use "+12025550101": the contact must be found by
        // phone number, not by equal text.
        ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("mobile", {"+1 202 555 0101"})});
        PCContactStoreTesting::seedContacts({ann});
    }
    // Asks the root view controller afresh each time, so the result follows pages coming and
    // going. Null when nothing is presented; needs launch() first, because it goes through app_.
    std::shared_ptr<PHInCallViewController> page() {
        auto presented = app_->rootViewController()->presentedViewController();
        return presented ? kq::as<PHInCallViewController>(presented) : nullptr;
    }
};

TEST_F(PHInCallViewControllerTest, APlacedCallStandsOnItsPageUntilTheEndButtonEndsIt) {
    launch();
    auto call = WXTelephonyTesting::addCall("+12025550101", true, false, WXCallStatus::Sending);
    runUntilIdle();
    auto shown = page();
    ASSERT_NE(shown, nullptr) << "an outgoing call that starts brings up its page";
    EXPECT_EQ(shown->call(), call);
    EXPECT_EQ(shown->calleeLabel()->text(), "Ann") << "the contact with that number names the callee";
    EXPECT_EQ(shown->statusLabel()->text(), "calling…");
    EXPECT_EQ(shown->endButton()->action(), PHBottomBarActionEndCall);

    struct Step { WXCallStatus status; const char* text; };
    // The second Active comes after a hold and reads "0:00" again, as the test moves no time
    // forward between the steps.
    for (const Step& step : {Step{WXCallStatus::Active, "0:00"}, Step{WXCallStatus::Held, "on hold"},
                             Step{WXCallStatus::Active, "0:00"}}) {
        WXTelephonyTesting::setCallStatus(call, step.status);
        runUntilIdle();
        EXPECT_EQ(shown->statusLabel()->text(), step.text) << static_cast<int>(step.status);
    }
    // Back to the status that brought the page up in the first place, which must not present
    // another one.
    WXTelephonyTesting::setCallStatus(call, WXCallStatus::Sending);
    runUntilIdle();
    EXPECT_EQ(app_->rootViewController()->presentedViewController(), shown) << "one page per call, never a second";

    // The page gets a frame and a layout pass by hand, because the tap below is aimed by the
    // button's bounds and those must be final.
    shown->view()->setFrame(app_->rootViewController()->view()->bounds());
    shown->view()->layoutIfNeeded();
    auto button = shown->endButton();
    // The tap goes to a point, not to the button itself, so the button's centre is converted out
    // of its own coordinates first.
    UXTestDriver::tap(button->convertPointToView({button->bounds().midX(), button->bounds().midY()}, nullptr));
    runUntilIdle();
    EXPECT_EQ(call->status(), WXCallStatus::Disconnected) << "the end button ends the call";
    EXPECT_EQ(page(), nullptr) << "an ended call's page goes away";
}

TEST_F(PHInCallViewControllerTest, OnlyOutgoingCallsGetAPageAndTheCalleeIsTheNameElseTheWrittenNumber) {
    launch();
    WXTelephonyTesting::addCall("+12025550177", false, false, WXCallStatus::Ringing);
    // Without this drain the null page below would prove nothing, since a page might still be on
    // its way.
    runUntilIdle();
    EXPECT_EQ(page(), nullptr) << "an incoming call is not one placed here";

    struct Case { const char* destination; std::string callee; };
    // The middle case takes its expected text from the formatter itself. If that returns no value,
    // "?" stands in and the comparison fails.
    const Case cases[] = {
        {"+12025550101", "Ann"},
        {"+12025550143", WXFormattedPhoneNumber("+12025550143", WXCountryCodeForIncomingCall(true)).value_or("?")},
        {"ann@example.com", "ann@example.com"},
    };
    for (const auto& c : cases) {
        auto call = WXTelephonyTesting::addCall(c.destination, true, false, WXCallStatus::Sending);
        // Asks for the text directly, without waiting for a page; an address that is no phone
        // number comes back unchanged.
        EXPECT_EQ(PHInCallViewController::calleeTextForCall(*call, PhoneApplication::contactStore()), c.callee)
            << c.destination;
        WXTelephonyTesting::endCall(call, 0);
    }
    // Keeps the middle case honest: had the formatter returned the raw number, expected and actual
    // text would agree without any formatting.
    EXPECT_NE(cases[1].callee, "+12025550143") << "a number without a contact is written as the phone writes it";

    // The voicemail link's call (no handle of its own) names the mailbox.
    ASSERT_TRUE(app_->dialVoicemail());
    runUntilIdle();
    auto shown = page();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->call()->isVoicemail());
    EXPECT_EQ(shown->calleeLabel()->text(), "Voicemail");
    EXPECT_EQ(shown->statusLabel()->text(), "calling…");
}

}  // namespace
