/*
 * Sets up the world the icon daemon tests run in and gives them short ways to act and look.
 * Setting up goes from the test link to the paired watch, the scripted peer and the registry,
 * whose store path the cache lookups then use. A test asks as a client through IPC, lets the
 * queues run, and reads the result from the returned answer, from the messages the peer received
 * or from the cache. Teardown closes the clients first, then drops the registry before the base
 * environment goes.
 */
#pragma once

// A phone with one paired watch for the icon daemon's tests: the in-process
// device link with a scripted watch peer on the icon service, the fake
// registry, and clients of the icon service with or without its entitlement.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemons/iconferryd/RPC/proto/ZUKPBMessages.h"
#include "daemons/iconferryd/ZUKDaemon.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/icons/ZUKResourceCache.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

class ZUKIconFerryTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        link = QLXTestLink::install();
        // The watch starts as the default one with its link up, so a test that needs it out of
        // reach has to take the link down itself.
        link->pairWatch(watch, {}, {.makeDefault = true, .linkUp = true});
        peer = std::make_shared<QLXScriptedPeer>(ZUKDeviceLinkServiceName);
        link->addPeer(watch, peer);
        registry = VXTestRegistry::initListeningWithWatch(pairingID);
        storePath = registry->pairingDataStorePath(pairingID);
    }
    void TearDown() override {
        // Clearing the vector drops only this fixture's references, so each connection is
        // invalidated explicitly in case something else still holds it.
        for (auto& c : connections) c->invalidate();
        connections.clear();
        registry.reset();
        KQTestEnvironment::TearDown();
    }

    // Two fields keep three outcomes apart: no reply yet, a reply without an icon, and a reply
    // with one.
    struct Answer {
        bool answered = false;
        std::optional<KQData> icon;
    };
    // Asks the daemon for an icon as a client holding `entitlement` (nil: none).
    std::shared_ptr<Answer> ask(const std::string& bundleID, int64_t variant, double timeout,
                                KQValue entitlement = KQValue(true)) {
        KQDictionary entitlements;
        // A nil value leaves the key out altogether, while KQValue(false) would put it in with a
        // false value, so both kinds of refusal can be tested.
        if (!entitlement.isNil()) entitlements.set(ZUKClientEntitlement, entitlement);
        auto connection = KQQIPCTesting::connectAs(VeskaIconServiceName,
                                                   KQPeerIdentity::withBundleIdentifier("com.x.client", entitlements));
        connection->setRemoteObjectInterface(VeskaIconFerryQLXQIPCInterface());
        connection->resume();
        connections.push_back(connection);
        // Shared with the reply block, which may run after this method has returned or after the
        // test has dropped its pointer.
        auto answer = std::make_shared<Answer>();
        connection->remoteObjectProxy<VeskaIconFerryQLXQIPC>()->qipcGetIconForBundleID(
            bundleID, variant, timeout, [answer](KQValue value, KQErrorRef) {
                // Set for every reply, whatever it holds; the error is not kept, so a failure
                // shows as answered with an empty icon.
                answer->answered = true;
                if (value.isData()) answer->icon = value.dataValue();
            });
        return answer;
    }

    // The phone's type-0 requests the watch received, in order.
    std::vector<QLXPeerMessage> resourceRequests() const {
        std::vector<QLXPeerMessage> out;
        for (const auto& m : peer->received())
            if (m.kind == QLXPeerMessageKind::Protobuf && m.type == ZUKResourceMessageType && !m.isResponse)
                out.push_back(m);
        return out;
    }
    // The phone's answers to requests the watch made, which share their message type with the
    // phone's own requests and differ by isResponse.
    std::vector<QLXPeerMessage> responses(uint16_t type) const {
        std::vector<QLXPeerMessage> out;
        for (const auto& m : peer->received())
            if (m.kind == QLXPeerMessageKind::Protobuf && m.type == type && m.isResponse) out.push_back(m);
        return out;
    }
    // Passing nullopt builds the answer of a watch that has no such icon.
    static KQData resourceResponse(std::optional<KQData> resource) {
        auto response = ZUKPBResourceResponse::init();
        response->setResource(std::move(resource));
        return response->data();
    }
    // Looks in the shared cache directly, so a test can check what was stored without asking the
    // service.
    std::optional<KQData> cached(const std::string& bundleID, int64_t variant) {
        return ZUKResourceCache::sharedInstance()->iconForIconVariantInBundleIDWithPairedDeviceStorePath(
            variant, bundleID, storePath);
    }
    // Installed phone apps as the root's list names them.
    void installApps(const KQArray& entries) {
        writeFile("/etc/installed-applications.plist", *KQPlist::dataFromValue(entries, KQPlistFormat::XML));
    }
    static KQDictionary systemApp(const std::string& bundleID, KQArray tags = {}) {
        KQDictionary info;
        // Without tags the key is missing, not an empty array; InfoDictionary itself is there in
        // both cases.
        if (tags.count() > 0) info.set("PNAppTags", tags);
        return KQDictionary{{"BundleIdentifier", bundleID}, {"ApplicationType", "System"}, {"InfoDictionary", info}};
    }

    const KQUUID watch = *KQUUID::initWithUUIDString("11111111-1111-4111-8111-111111111111");
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<VXTestRegistry> registry;
    KQUUID pairingID;
    std::string storePath;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
};
