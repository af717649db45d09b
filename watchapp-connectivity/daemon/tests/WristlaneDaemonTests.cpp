#include "watchapp-connectivity/daemon/WristlaneDaemon.h"

#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/connectivity/JVDashboard.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "watchapp-connectivity/daemon/JVDDeviceLinkErrors.h"
#include "watchapp-connectivity/daemon/tests/JVDDaemonTestSupport.h"

namespace {

class WristlaneDaemonTest : public JVDDaemonTest {};

}  // namespace

TEST_F(WristlaneDaemonTest, AnAppRequestTravelsUnderItsSubServiceAndTheWatchAnswerReachesTheApp) {
    start();
    auto app = readyApp("com.a");
    const std::string id = KQUUID::random().UUIDString();
    bool accepted = false, more = false;
    app->daemon()->sendMessageClientPairingIDAcceptanceHandler(request(id), pairingID, [&](bool a, bool m) {
        accepted = a;
        more = m;
    });
    runUntilQuiet();
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(more);
    auto sent = receivedOfType(peer, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subService, "com.a");
    EXPECT_EQ(sent[0].identifier, id);
    EXPECT_TRUE(sent[0].expectsPeerResponse);
    auto wire = JVDProtoMessageRequest::initWithData(sent[0].payload);
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->clientData(), KQData({'h', 'i'}));
    auto options = QLXDeviceLinkTesting::sendOptions(id);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->get(QLXSendMessageOptionTimeoutKey).doubleValue(), 15.0);
    EXPECT_EQ(options->get(QLXSendMessageOptionCoupraIdentifiersOverrideKey).arrayValue(),
              (KQArray{KQValue("com.a"), KQValue("com.a.watchkitapp"), KQValue("com.a.ext")}));
    ASSERT_EQ(app->sentMessages().size(), 1u);
    EXPECT_EQ(app->sentMessages()[0].first, id);
    EXPECT_FALSE(app->sentMessages()[0].second);

    auto answer = JVDProtoMessageResponse::init();
    answer->setVersion(1);
    answer->setClientData(KQData{'o', 'k'});
    const std::string answerID = fromWatch(2, answer->data(), "com.a", id);
    ASSERT_EQ(app->responses().size(), 1u);
    EXPECT_EQ(app->responses()[0]->identifier, id);
    EXPECT_EQ(app->responses()[0]->pairingID, pairingID);
    EXPECT_EQ(app->responses()[0]->data, KQData({'o', 'k'}));
    EXPECT_TRUE(acknowledged(answerID));
}
