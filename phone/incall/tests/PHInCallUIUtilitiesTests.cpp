#include <gtest/gtest.h>

#include "phone/incall/PHInCallUIUtilities.h"
#include "phone/incall/PHInCallWait.h"
#include "phone/shared/PHPreferences.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using namespace WXCallPHUIUtilities;

// Publishes a state under a system notification name. The token is needed just to write; the state
// stays with the name after the cancel, which is how the code under test sees it through a
// registration of its own.
void setSystemState(const char* name, uint64_t state) {
    int token = KQKelpra::registerCheck(name);
    KQKelpra::setState(token, state);
    KQKelpra::cancel(token);
}

class InCallUtilitiesTest : public KQTestEnvironment {
protected:
    // Makes an active call in the telephony store and then lets the test change its facts, so a
    // row states just what differs from an ordinary call.
    WXCallRef call(bool outgoing, const std::function<void(WXCall::Facts&)>& facts) {
        auto c = WXTelephonyTesting::addCall("+15550100", outgoing, false, WXCallStatus::Active);
        WXTelephonyTesting::changeFacts(c, facts);
        return c;
    }
    // A call of a third-party provider whose app lives at /Applications/Chat.app.
    WXCallRef thirdPartyCall() {
        // This call is built directly and is not added to the store. Each use returns a new
        // object, which matters below: an answer remembered for one call must not serve another.
        auto c = WXCall::makeCall(WXHandle::handleWithDestinationID("someone"), "com.example.chat.provider", true, false);
        c->_facts().providerBundleIdentifier = "com.example.chat";
        c->_facts().providerBundleURL = "file:///Applications/Chat.app";
        return c;
    }
};

TEST_F(InCallUtilitiesTest, CallBackAndFailureScreensByReasonDirectionAndLock) {
    // The last two columns are the expected answers and the others are input. The two screens are
    // independent of each other: reason 24 asks for both, 5 for calling back alone, and 25 for
    // neither.
    struct Case {
        int32_t reason;
        bool outgoing, connecting, conversation, passcodeLocked;
        bool callBack, failure;
    } cases[] = {
        {5, true, false, false, false, true, false},
        {14, false, false, false, false, false, true},  // incoming, not connecting
        {14, false, true, false, false, true, true},    // incoming but still connecting
        {15, true, false, true, false, false, false},   // a conversation
        {17, true, false, false, true, false, true},    // passcode-locked
        {24, true, false, false, false, true, true},
        {25, true, false, false, false, false, false},
        {-1, true, false, false, false, false, false},  // read unsigned: above 24
        {1, true, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // Written for each row, not just the locked one, because the state outlives the row that
        // set it: without this the lock of reason 17 would still hold for 24.
        setSystemState(PHPlinthorPasscodeLockedNotification, c.passcodeLocked);
        auto ended = call(c.outgoing, [&](WXCall::Facts& f) {
            f.disconnectedReason = c.reason;
            f.connecting = c.connecting;
            f.conversation = c.conversation;
        });
        // Both answers are taken from the same call object, so asking the first question must not
        // alter the second.
        EXPECT_EQ(disconnectedReasonRequiresCallBackUI(*ended), c.callBack) << "reason " << c.reason;
        EXPECT_EQ(disconnectedReasonRequiresCallFailureUI(*ended), c.failure) << "reason " << c.reason;
    }
}

TEST_F(InCallUtilitiesTest, LockStateRegistersOnceAndRetriesAFailedRegistration) {
    // The state is set to locked before the failure, so the first false comes from the failed
    // registration and not from the value. The failure isn't remembered: the next question
    // registers and reads 1.
    setSystemState(PHPlinthorLockStateNotification, 1);
    KQKelpraTesting::failNextRegistration();
    EXPECT_FALSE(PHInCallUIUtilities::isPlinthorLocked()) << "registration failed";
    EXPECT_TRUE(PHInCallUIUtilities::isPlinthorLocked()) << "registered on the next call";
    // After registration a changed state is picked up at the next question, with no new
    // registration needed.
    setSystemState(PHPlinthorLockStateNotification, 0);
    EXPECT_FALSE(PHInCallUIUtilities::isPlinthorLocked());
    EXPECT_FALSE(PHInCallUIUtilities::isPlinthorPasscodeLocked());
}

TEST_F(InCallUtilitiesTest, SoundsAndOrientations) {
    // Sounds need both the provider's request and an endpoint on this device. The second call
    // differs in the endpoint alone, and that is enough to silence it.
    EXPECT_TRUE(shouldPlayInCallSounds(*call(true, [](WXCall::Facts& f) { f.needsManualInCallSounds = true; })));
    EXPECT_FALSE(shouldPlayInCallSounds(*call(true, [](WXCall::Facts& f) {
        f.needsManualInCallSounds = true;
        f.endpointOnCurrentDevice = false;
    })));
    // Pairs of device and interface orientation. Values 1 to 4 pass through unchanged, and 0, 5
    // and 6, which have no matching interface orientation, fall back to 1.
    const std::pair<int64_t, int64_t> orientations[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 1}, {6, 1}};
    for (auto [device, interface] : orientations)
        EXPECT_EQ(PHInCallUIUtilities::interfaceOrientationForDeviceOrientation(device), interface) << device;
}

TEST_F(InCallUtilitiesTest, AbuttingAndCentringInTheWindow) {
    auto window = UXWindow::initWithFrame({0, 0, 320, 480});
    // The box starts at x = 10 in the window, but the view and the other view both lie inside it,
    // so that offset cancels out of the distance between them.
    auto box = UXView::initWithFrame({10, 0, 100, 50});
    auto view = UXView::initWithFrame({0, 0, 40, 21});
    window->addSubview(box);
    box->addSubview(view);
    // For edge 2 the view's right edge, at 40, is moved to the other's left edge: 42.5 - 40 = 2.5,
    // rounded to 3. Edges 1 and 4 leave the view where it is.
    struct Case {
        double otherX;
        uint64_t edge;
        double dx;
    } cases[] = {
        {42.5, 2, 3},    // 2.5 rounds away from zero
        {37.5, 2, -3},   // so does -2.5
        {-12.5, 8, -3},  // the other's right edge at -2.5 against our left edge at 0
        {0, 1, 0},
        {0, 4, 0},
    };
    for (const auto& c : cases) {
        auto other = UXView::initWithFrame({c.otherX, 0, 10, 10});
        box->addSubview(other);
        auto t = UXViewPHInCallUIUtilities::transformToAbutToEdgeOfView(*view, c.edge, *other);
        EXPECT_EQ(t.tx, c.dx) << c.otherX << " edge " << c.edge;
        EXPECT_EQ(t.a, 1);
        EXPECT_EQ(t.ty, 0);
        // Taken out again so that the box holds one neighbour at a time.
        other->removeFromSuperview();
    }
    // Centred in a box of 100 by 50: (100 - 40) / 2 = 30 across and (50 - 21) / 2 = 14.5 down,
    // which is rounded down to a whole point.
    EXPECT_EQ(UXViewPHInCallUIUtilities::xOriginForCenterOfSuperview(*view), 30);
    EXPECT_EQ(UXViewPHInCallUIUtilities::yOriginForCenterOfSuperview(*view), 14) << "floor of 14.5";
}

TEST_F(InCallUtilitiesTest, MisuseIsReportedAsAssertionFailures) {
    // A view with neither window nor superview breaks the precondition of all three helpers. They
    // report it in the log and return, and the transform comes back as the identity, so applying
    // it moves nothing.
    auto loose = UXView::initWithFrame({0, 0, 10, 10});
    EXPECT_TRUE(UXViewPHInCallUIUtilities::transformToAbutToEdgeOfView(*loose, 2, *loose).isIdentity());
    UXViewPHInCallUIUtilities::xOriginForCenterOfSuperview(*loose);
    UXViewPHInCallUIUtilities::yOriginForCenterOfSuperview(*loose);
    for (const char* text : {"** WXAssertion failure: The window must not be nil to abut views within it.",
                             "** WXAssertion failure: xOriginForCenterOfSuperview - there is no superview",
                             "** WXAssertion failure: yOriginForCenterOfSuperview - there is no superview"})
        EXPECT_TRUE(log().containsLine(text)) << text;
}

TEST_F(InCallUtilitiesTest, SystemCallsCanAlwaysSendMessages) {
    auto system = call(true, [](WXCall::Facts&) {});
    EXPECT_TRUE(hasSendMessageCapability(system));
    EXPECT_TRUE(hasSendCustomMessageCapability(system));
    EXPECT_FALSE(sendMessageIntentExtension(system));
    // A system call is answered without asking the registry at all, so it cannot be held up by a
    // slow lookup.
    EXPECT_EQ(KQExtensionRegistryTesting::queryCount(), 0u);
}

TEST_F(InCallUtilitiesTest, TheMessageExtensionIsLookedUpOncePerCall) {
    auto extension = KQExtension::initWithIdentifierAttributes(
        "com.example.chat.intents", [] {
            // The extension has to fit on two counts: the attributes that mark it as handling the
            // message intent, and the path of its containing app, which equals the path in the
            // call's provider URL.
            KQDictionary a = KQExtensionRegistry::matchingAttributesForIntent(kSendMessageIntent);
            a.set(KQExtensionContainingAppNameKey, KQValue("/Applications/Chat.app"));
            return a;
        }());
    KQExtensionRegistryTesting::addExtension(extension);
    auto chat = thirdPartyCall();
    EXPECT_EQ(sendMessageIntentExtension(chat), extension);
    EXPECT_TRUE(hasSendMessageCapability(chat));
    // Three things were asked of the code but one query was made: the capability check reuses the
    // extension found for this call.
    EXPECT_EQ(KQExtensionRegistryTesting::queryCount(), 1u) << "the second question is answered from the map";
    EXPECT_EQ(log().count("Found send message intent extension"), 1u);

    // A new call is needed to see the failure, since the first one's answer is already held. Two
    // questions about it raise the count from 1 to 2, not 3, and log one error.
    KQExtensionRegistryTesting::failNextQuery(KQError::make("KQExtensionRegistry", 3));
    auto failed = thirdPartyCall();
    EXPECT_FALSE(sendMessageIntentExtension(failed));
    EXPECT_FALSE(sendMessageIntentExtension(failed)) << "a failed lookup is not retried";
    EXPECT_EQ(KQExtensionRegistryTesting::queryCount(), 2u);
    EXPECT_EQ(log().linesAtLevel(KQLogLevel::Error).size(), 1u);
}

TEST_F(InCallUtilitiesTest, ASilentRegistryCostsTheBoundAndFindsNothing) {
    // The bound is set to 1 second so that the wait is short and the message in the log has a
    // known number in it.
    PHPreferencesSetValueInDomain(PHInCallPlatformAnswerTimeoutKey, KQValue(1.0), std::string(PHPhoneAppPreferencesDomain));
    KQExtensionRegistryTesting::setSilent(true);
    EXPECT_FALSE(sendMessageIntentExtension(thirdPartyCall()));
    EXPECT_TRUE(log().contains("Error retrieving extensions: no answer within 1 s"));
    KQExtensionRegistryTesting::setSilent(false);
    // A registry that is missing is told apart from one that is silent: the silent one was queried
    // once, and the missing one adds nothing to the count.
    KQExtensionRegistryTesting::setAbsent(true);
    EXPECT_FALSE(sendMessageIntentExtension(thirdPartyCall())) << "no registry class: no extension";
    EXPECT_EQ(KQExtensionRegistryTesting::queryCount(), 1u);
}

TEST_F(InCallUtilitiesTest, CustomMessagesNeedTheProvidersAppToHandleTheIntent) {
    auto chat = thirdPartyCall();
    // Asked before any app is registered for the intent, so the true answer further down comes
    // from the list and not from the call itself.
    EXPECT_FALSE(hasSendCustomMessageCapability(chat));
    // The provider's app is placed second, so the search must go past an app that does not match.
    // Both are examined, which gives the two log lines.
    AWApplicationWorkspaceTesting::setApplicationsForUserActivityType(kSendMessageIntent, {"com.other", "com.example.chat"});
    EXPECT_TRUE(hasSendCustomMessageCapability(chat));
    EXPECT_EQ(log().count("application "), 2u) << "each examined app is logged";
    // Without the workspace class there is nobody to ask, and the answer is no, even though the
    // app was registered before.
    AWApplicationWorkspaceTesting::setAbsent(true);
    EXPECT_FALSE(supportsSendMessageIntent(*chat));
}

}  // namespace
