#pragma once
// The relay daemon started in process: a scripted watch update daemon on the
// device link, a paired active watch in the registry, the alert texts, and
// local clients opened as given identities.

#include <filesystem>

#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "swrelay/Daemon/QWZDaemon.h"
#include "swrelay/Daemon/QWZUserNotification.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"

struct QWZTestClient {
    std::shared_ptr<KQQIPCPeerConnection> connection;
    std::vector<KQQIPCDictionary> received;
    bool ended = false;

    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const auto& m : received) out.push_back(m.getString(QWZMessageTypeKey));
        return out;
    }
};

class QWZRelayTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        registry->setProperty(watch, VXDevicePropertyDeviceNameString, "Wrist66,12");
        const std::string bundle = KQRoot::resolve(QWZSoftwareUpdateClientBundlePath);
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(QWZ_TEST_SOFTWARE_UPDATE_BUNDLE, bundle, std::filesystem::copy_options::recursive);
        KQApplicationTesting::installApplication("com.orvane.Zizazi", {"zizazi"});
        link = QLXTestLink::install();
        link->pairWatch(watch);
        peer = std::make_shared<QLXScriptedPeer>(QWZMessageEndpointServiceName);
        link->addPeer(watch, peer);
        daemon = QWZDaemon::start();
        runUntilIdle();
    }
    void TearDown() override {
        daemon.reset();
        VXPairedWatchTest::TearDown();
    }

    static KQData encode(const KQDictionary& message) { return *KQPlist::dataFromValue(message, KQPlistFormat::Binary); }
    static KQDictionary decode(const QLXPeerMessage& message) {
        return KQPlist::valueFromData(message.payload).dictionaryValue();
    }
    // Message types the watch received, in order.
    std::vector<std::string> watchReceived() const {
        std::vector<std::string> out;
        for (const auto& m : peer->received()) out.push_back(decode(m).get(QWZMessageTypeKey).stringValue());
        return out;
    }
    // The watch sends `message`; the phone's replies to it are returned.
    std::vector<KQDictionary> watchSends(const KQDictionary& message) {
        const std::string id = peer->sendData(encode(message));
        runUntilIdle();
        std::vector<KQDictionary> replies;
        for (const auto& m : peer->received())
            if (m.incomingResponseIdentifier == id) replies.push_back(decode(m));
        return replies;
    }

    std::shared_ptr<QWZTestClient> connect(KQValue entitlement = true) {
        auto client = std::make_shared<QWZTestClient>();
        KQDictionary entitlements;
        if (!entitlement.isNil()) entitlements.set(QWZClientEntitlement, entitlement);
        client->connection = KQQIPCTesting::peerConnectAs(
            QWZServiceName, KQPeerIdentity::withBundleIdentifier("com.orvane.Zizazi", entitlements));
        std::weak_ptr<QWZTestClient> weak = client;
        client->connection->setEventHandler([weak](const KQQIPCPeerEvent& e) {
            auto c = weak.lock();
            if (!c) return;
            if (e.isMessage()) c->received.push_back(e.message);
            if (e.isError()) c->ended = true;
        });
        client->connection->resume();
        return client;
    }
    void send(const std::shared_ptr<QWZTestClient>& client, KQDictionary message) {
        client->connection->send(KQQIPCDictionary(std::move(message)));
        runUntilIdle();
    }
    // The reply, or none while unanswered; `answered` tells whether any came.
    std::optional<KQQIPCDictionary> request(const std::shared_ptr<QWZTestClient>& client, KQDictionary message,
                                            bool* answered = nullptr) {
        auto reply = std::make_shared<std::optional<KQQIPCDictionary>>();
        auto got = std::make_shared<bool>(false);
        client->connection->sendWithReply(KQQIPCDictionary(std::move(message)), nullptr,
                                          [reply, got](const KQQIPCPeerEvent& e) {
                                              *got = true;
                                              if (e.isMessage()) *reply = e.message;
                                          });
        runUntilIdle();
        if (answered) *answered = *got;
        return *reply;
    }
    static KQErrorRef errorIn(const KQQIPCDictionary& message) {
        return QWZUnarchivedObjectForKey<KQError>(message.values(), QWZErrorKey);
    }
    static std::shared_ptr<QWZDescriptor> descriptor(const std::string& version, std::optional<std::string> doc = {}) {
        auto d = QWZDescriptor::init();
        d->setProductVersion(version);
        d->setProductBuildVersion("21A" + version);
        d->setDocumentationID(std::move(doc));
        return d;
    }

    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<QWZDaemon> daemon;
};
