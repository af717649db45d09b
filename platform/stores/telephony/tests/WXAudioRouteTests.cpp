/*
 * Checks which audio routes can be picked for a category and mode, how a route dictionary becomes
 * a route object, and how a pick is accepted or refused. The testing classes plant the routes, the
 * refusal and the headphone jack state, and the shared controllers are then asked. A look-up
 * answers through a completion, so its test drains the queues before reading the result, while
 * attributes are set and read directly.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/KQQueue.h"
#include "platform/media/MDSystemController.h"
#include "platform/stores/telephony/WXAudioSystemController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class AudioRouteTest : public KQTestEnvironment {};

TEST_F(AudioRouteTest, RoutesForACategoryAnswerOnAnotherQueue) {
    WXAudioSystemTesting::setRoutesForCategoryMode("Voicemail", std::nullopt,
                                                   {WXAudioSystemTesting::route("Receiver", "r1", true, true),
                                                    WXAudioSystemTesting::route("Speaker", "s1")});
    std::vector<KQDictionary> got;
    // onMain starts as true so that the later check passes only if the completion ran and stored
    // false.
    bool onMain = true, called = false;
    WXAudioSystemController::sharedAudioSystemController()->getPickableRoutesForCategoryModeCompletion(
        "Voicemail", std::nullopt, [&](std::vector<KQDictionary> routes) {
            called = true;
            got = std::move(routes);
            onMain = KQQueue::main()->isCurrent();
        });
    // An answer given inside the call itself would fail here. The completion writes to locals by
    // reference, so it has to run before the test returns, which runUntilIdle() sees to.
    EXPECT_FALSE(called);
    runUntilIdle();
    ASSERT_TRUE(called);
    EXPECT_FALSE(onMain);
    ASSERT_EQ(got.size(), 2u);
    auto receiver = WXAudioRoute::initWithDictionary(got[0]);
    ASSERT_TRUE(receiver);
    EXPECT_TRUE(receiver->isReceiver() && receiver->isCurrentlyPicked() && receiver->isDefaultRoute());
    EXPECT_TRUE(WXAudioRoute::initWithDictionary(got[1])->isSpeaker());
    EXPECT_FALSE(WXAudioRoute::initWithDictionary(KQDictionary{{MDController_RouteDescriptionKey_MDAudioRouteName, "x"}}))
        << "no unique identifier, no route";

    got.clear();
    WXAudioSystemController::sharedAudioSystemController()->getPickableRoutesForCategoryModeCompletion(
        "PhoneCall", std::string("Video"), [&](std::vector<KQDictionary> routes) { got = std::move(routes); });
    runUntilIdle();
    EXPECT_TRUE(got.empty()) << "an unknown category has no routes";
}

TEST_F(AudioRouteTest, ARefusedPickedRouteSetReturnsItsError) {
    auto controller = MDSystemController::sharedInstance();
    KQDictionary speaker = WXAudioSystemTesting::route("Speaker", "s1");
    KQErrorRef error;
    EXPECT_TRUE(controller->setAttributeForKeyError(speaker, MDController_PickedRouteAttribute, &error));
    // Armed only after the speaker was accepted, so that there is an old route to keep when the
    // receiver is refused.
    MDSystemControllerTesting::refuseNextPickedRoute(KQError::make("MDSystemController", -12));
    EXPECT_FALSE(controller->setAttributeForKeyError(WXAudioSystemTesting::route("Receiver", "r1"),
                                                     MDController_PickedRouteAttribute, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), -12);
    EXPECT_EQ(controller->attributeForKey(MDController_PickedRouteAttribute).dictionaryValue(), speaker)
        << "a refused pick keeps the old route";
    // Until a state is set the attribute is nil, which is not the same as a stored false.
    EXPECT_TRUE(controller->attributeForKey(MDSystemController_HeadphoneJackIsConnectedAttribute).isNil());
    MDSystemControllerTesting::setHeadphoneJackConnected(true);
    EXPECT_TRUE(controller->attributeForKey(MDSystemController_HeadphoneJackIsConnectedAttribute).boolValue());
}

}  // namespace
