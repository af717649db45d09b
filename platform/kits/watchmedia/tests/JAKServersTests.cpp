/*
 * Sends request dictionaries straight to the audio server's answer function and checks both the
 * replies and the shared audio session behind them. Steps within a test build on each other, as a
 * refused request is checked against the state left by the last accepted one. Both tests rely on
 * the fixture for the starting volume and routes.
 */
#include <gtest/gtest.h>

#include "platform/kits/watchmedia/JAKServers.h"
#include "platform/media/MDAudioSession.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class AudioControlTest : public KQTestEnvironment {
protected:
    static KQDictionary ask(KQDictionary request) { return JAKDaemonServer::answerRequest(request).dictionaryValue(); }
    static KQDictionary picked(const KQDictionary& answer) {
        KQDictionary out;
        // Reduces the route list to port type and picked state, so comparisons ignore list order
        // and other route fields.
        for (const KQValue& route : answer.get("routes").arrayValue())
            out.set(route.dictionaryValue().get("portType"), route.dictionaryValue().get("picked"));
        return out;
    }
};

TEST_F(AudioControlTest, TheWatchsVolumeRequestsSetTheSessionsVolumeAndBadOnesAreRefused) {
    EXPECT_EQ(ask({{"kind", "getVolume"}}), (KQDictionary{{"kind", "volume"}, {"volume", 0.5}}));
    EXPECT_EQ(ask({{"kind", "setVolume"}, {"volume", 0.25}}).get("volume").doubleValue(), 0.25);
    EXPECT_FLOAT_EQ(MDAudioSession::sharedInstance()->outputVolume(), 0.25f);
    // Too high, too low, the wrong type and nil. Each reply must carry an error and the volume
    // still at 0.25 from the accepted request.
    for (KQValue bad : {KQValue(1.5), KQValue(-0.1), KQValue("loud"), KQValue()}) {
        KQDictionary answer = ask({{"kind", "setVolume"}, {"volume", bad}});
        EXPECT_EQ(answer.get("volume").doubleValue(), 0.25) << bad.description();
        EXPECT_TRUE(answer.get("error").isString()) << bad.description();
    }
    // An unknown kind gets nil, unlike a known kind with a bad value, which gets a dictionary with
    // an error.
    EXPECT_TRUE(JAKDaemonServer::answerRequest({{"kind", "shout"}}).isNil());
}

TEST_F(AudioControlTest, APickedRouteBecomesTheSessionsOutputAndAnUnavailableOneIsRefused) {
    EXPECT_EQ(picked(ask({{"kind", "getRoutes"}})),
              (KQDictionary{{MDAudioSessionPortBuiltInSpeaker, true}, {MDAudioSessionPortBuiltInReceiver, false}}));
    int changes = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        MDAudioSessionRouteChangeNotification, nullptr, nullptr, [&](const KQNotification&) { ++changes; });
    EXPECT_EQ(picked(ask({{"kind", "pickRoute"}, {"portType", MDAudioSessionPortBuiltInReceiver}})),
              (KQDictionary{{MDAudioSessionPortBuiltInSpeaker, false}, {MDAudioSessionPortBuiltInReceiver, true}}));
    EXPECT_EQ(MDAudioSession::sharedInstance()->currentRoute().outputs[0].portType, MDAudioSessionPortBuiltInReceiver);
    EXPECT_EQ(changes, 1);
    // Headphones are not among the ports yet. The refusal still lists the routes, with the
    // receiver picked as before.
    KQDictionary refused = ask({{"kind", "pickRoute"}, {"portType", MDAudioSessionPortHeadphones}});
    EXPECT_TRUE(refused.get("error").isString());
    EXPECT_TRUE(picked(refused).get(MDAudioSessionPortBuiltInReceiver).boolValue());
    // Headphones plugged in become a choice.
    MDAudioSessionTesting::setOutputPorts({MDAudioSessionPortHeadphones});
    // The new port is already picked, with no pickRoute request made for it.
    EXPECT_TRUE(picked(ask({{"kind", "getRoutes"}})).get(MDAudioSessionPortHeadphones).boolValue());
    // Still the one change from the accepted pick; neither the refusal nor the new port has added
    // to it.
    EXPECT_EQ(changes, 1);
    // The observer block refers to the local counter, so it is removed before the counter goes out
    // of scope.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
