#pragma once

// The connectivity daemon on a faked platform: a registry with one active
// watch whose Bluetooth identifier is the device link's watch, the watch
// app registry with apps a and b, the watch side of both device-link
// services as recording peers, and phone apps a and b installed.

#include <memory>
#include <string>

#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/connectivity/JVTestAppClient.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQApplicationTesting.h"
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"
#include "watchapp-connectivity/monitor/tests/JVDTestSupport.h"

class JVDDaemonTest : public JVDPlatformTest {
protected:
    void SetUp() override {
        JVDPlatformTest::SetUp();
        link = QLXTestLink::install();
        watch = KQUUID::random();
        VXTestRegistryDevice device;
        device.name = "Ann's Watch";
        device.properties = KQDictionary{{KQValue(VXDevicePropertyBluetoothIdentifier), KQValue(watch)}};
        pairingID = registry->addDevice(device).UUIDString();
        link->pairWatch(watch);
        peer = std::make_shared<QLXScriptedPeer>(JVDMainServiceIdentifier);
        classD = std::make_shared<QLXScriptedPeer>(JVDClassDServiceIdentifier);
        link->addPeer(watch, peer);
        link->addPeer(watch, classD);
        seedApps();
        apps->setWatchAppForCompanionApp("com.a", "com.a.watchapp");
        apps->setWatchAppForCompanionApp("com.b", "com.b.watchapp");
        KQApplicationTesting::installApplication("com.a");
        KQApplicationTesting::installApplication("com.b");
    }
    void TearDown() override {
        daemon.reset();
        JVDPlatformTest::TearDown();
    }

    // The monitor and the central object, with the monitor's set-up done.
    std::shared_ptr<WristlaneDaemon> start() {
        registry->startListening();
        JVDSystemMonitor::sharedSystemMonitor();
        daemon = WristlaneDaemon::sharedDaemon();
        runUntilQuiet();
        return daemon;
    }

    // An app's connection to the public service, as the platform reports it.
    std::shared_ptr<JVTestAppClient> connectApp(const std::string& bundleID, KQDictionary entitlements = {},
                                                bool extension = false) {
        auto identity = KQPeerIdentity::withBundleIdentifier(bundleID, std::move(entitlements));
        identity.isAppExtension = extension;
        auto app = JVTestAppClient::initWithConnection(KQQIPCTesting::connectAs(JVServiceName, identity));
        // The link opens with the first call; this one changes nothing.
        app->daemon()->cancelAllOutstandingMessages();
        runUntilQuiet();
        return app;
    }
    // Connected and bound to the active watch.
    std::shared_ptr<JVTestAppClient> readyApp(const std::string& bundleID, bool supportsSwitch = true) {
        auto app = connectApp(bundleID);
        app->daemon()->sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler(
            pairingID, supportsSwitch, [](KQErrorRef) {});
        runUntilQuiet();
        return app;
    }

    // A watch message of `type` on the main service as the app's traffic.
    std::string fromWatch(uint16_t type, const KQData& bytes, const std::string& subService = "com.a",
                          const std::string& inAnswerTo = {}) {
        peer->setSubService(subService);
        std::string id = peer->sendProtobuf(type, bytes, false, inAnswerTo);
        runUntilQuiet();
        return id;
    }
    bool acknowledged(const std::string& identifier) const {
        auto acks = peer->acknowledgedByPhone();
        return std::find(acks.begin(), acks.end(), identifier) != acks.end();
    }
    std::vector<QLXPeerMessage> receivedOfType(const std::shared_ptr<QLXPeer>& p, uint16_t type) const {
        std::vector<QLXPeerMessage> out;
        for (const auto& m : p->received())
            if (m.kind == QLXPeerMessageKind::Protobuf && m.type == type) out.push_back(m);
        return out;
    }
    static std::shared_ptr<JVMessageRequest> request(const std::string& identifier, const std::string& text = "hi") {
        auto r = JVMessageRequest::init();
        r->identifier = identifier;
        r->data = KQData(text.begin(), text.end());
        r->expectsResponse = true;
        return r;
    }

    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
    std::string pairingID;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<QLXScriptedPeer> classD;
    std::shared_ptr<WristlaneDaemon> daemon;
};
