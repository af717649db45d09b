#pragma once

// What the tests of the saga steps share: a service registry to fill, slips
// run over it, and a delegate that counts a step's completions when the step
// is driven on its own.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/devicelink/QLXTestLink.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/VXRemoteObjectCloud.h"
#include "registry/devicelink/tests/VXTestWatch.h"
#include "registry/workflows/KWRoutingSlip.h"
#include "registry/workflows/tests/KWSagaTestSupport.h"

class KWTestCompletionRecorder : public KWTransactionDelegate {
public:
    void transactionDidComplete(const std::shared_ptr<KWTransaction>&) override {
        ++count;
        if (!queue || !queue->isCurrent()) offQueue = true;
    }
    KQQueueRef queue;
    int count = 0;
    bool offQueue = false;
};

// The daemon controller as the class-D and cloud services see it.
class KWTestLinkController : public VXRemoteObjectDelegate,
                             public VXRemoteObjectClassDDelegate,
                             public VXRemoteObjectCloudDelegate {
public:
    void remoteObjectReceivedUnpairRequest(const std::shared_ptr<VXRemoteObjectClassD>&, const std::optional<std::string>&,
                                           bool, bool, bool, std::optional<int32_t>, const std::optional<std::string>&,
                                           const VXRemoteObjectMessageRef&, const std::optional<KQUUID>&) override {}
    int64_t maxPairingCompatibilityVersion() override { return 21; }
    int64_t minPairingCompatibilityVersion() override { return 4; }
    void remoteObjectReceivedMigrationRequestWithShouldCancel(const std::shared_ptr<VXRemoteObjectCloud>&, bool,
                                                              std::function<void(int32_t)>) override {}
    void remoteObjectReceivedMigratedAwayWithAdvertisedName(const std::shared_ptr<VXRemoteObjectCloud>&,
                                                            const std::optional<std::string>&) override {}
};

class KWSagaTransactionTest : public KWSagaTest {
protected:
    void SetUp() override {
        KWSagaTest::SetUp();
        services = KWStaticServiceRegistry::init();
        recorder = std::make_shared<KWTestCompletionRecorder>();
        recorder->queue = queue;
    }

    // Runs the entries as one slip over `services` until nothing is left to
    // do; the slip (and so every step it made) lives to the end of the test.
    std::shared_ptr<KWRoutingSlip> run(KWRoutingSlip::Entries list) {
        auto slip = KWRoutingSlip::initWithRoutingSlipEntries(std::move(list));
        kept.push_back(slip);
        attach(slip);
        resumeOnQueue(slip, services);
        return slip;
    }
    // A step that fails, so the slip walks back over the entries before it.
    static std::shared_ptr<KWRoutingSlipEntry> failing() { return entry("fail", KWTestTransaction::kqClass(), flag("fail")); }
    static std::shared_ptr<KWRoutingSlipEntry> plain(const std::string& name) {
        return entry(name, KWTestTransaction::kqClass());
    }
    // A step that stays running, so the slip stops after the entries before it.
    static std::shared_ptr<KWRoutingSlipEntry> holding() { return entry("hold", KWTestTransaction::kqClass(), flag("hold")); }

    // The entry inside a slip on the test queue, for driving a step by hand;
    // the slip is kept so the entry keeps its queue.
    std::shared_ptr<KWRoutingSlipEntry> standalone(std::shared_ptr<KWRoutingSlipEntry> e) {
        kept.push_back(KWRoutingSlip::initWithRoutingSlipEntries({e}));
        kept.back()->setQueue(queue);
        return e;
    }
    template <class T>
    std::shared_ptr<T> make() {
        auto transaction = T::init();
        transaction->setDelegate(recorder);
        return transaction;
    }
    // Sends begin (or rollback) on the test queue and runs until idle.
    void begin(const std::shared_ptr<KWTransaction>& t, const std::shared_ptr<KWRoutingSlipEntry>& e, bool rollback = false) {
        queue->async([this, t, e, rollback] {
            if (rollback) t->beginRollbackWithRoutingSlipEntryServiceRegistry(e, services);
            else t->beginTransactionWithRoutingSlipEntryServiceRegistry(e, services);
        });
        runUntilIdle();
    }

    // A paired watch on a test link, with the registry's class-D (and, when
    // asked, cloud) service under their names; the class-D service connected
    // when `linkUp`.
    void startDeviceLink(bool linkUp = true, bool withCloud = false) {
        link = QLXTestLink::install();
        watch = VXPairTestWatch(*link);
        link->setLinkUp(watch, linkUp);
        classD = VXRemoteObjectClassD::initWithDelegateAndQueue(controller, nullptr);
        peer = std::make_shared<QLXScriptedPeer>(classD->serviceName());
        link->addPeer(watch, peer);
        deviceLinkServices.push_back(classD);
        services->addServiceForName(classD, "VXRemoteObjectClassD");
        if (withCloud) {
            cloud = VXRemoteObjectCloud::initWithDelegateAndQueue(controller, nullptr);
            deviceLinkServices.push_back(cloud);
            services->addServiceForName(cloud, "VXRemoteObjectCloud");
        }
        runUntilIdle();
        classD->setDisconnected(false);
        runUntilIdle();
    }
    void TearDown() override {
        for (auto& service : deviceLinkServices) service->invalidate();
        deviceLinkServices.clear();
        KWSagaTest::TearDown();
    }

    static std::vector<std::string> descriptions(const std::shared_ptr<KWRoutingSlipEntry>& e) {
        std::vector<std::string> texts;
        for (const auto& error : e->errors()) texts.push_back(error->localizedDescription());
        return texts;
    }

    std::shared_ptr<KWStaticServiceRegistry> services;
    std::shared_ptr<KWTestCompletionRecorder> recorder;
    std::vector<std::shared_ptr<KWRoutingSlip>> kept;

    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
    std::shared_ptr<KWTestLinkController> controller = std::make_shared<KWTestLinkController>();
    std::shared_ptr<VXRemoteObjectClassD> classD;
    std::shared_ptr<VXRemoteObjectCloud> cloud;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::vector<VXRemoteObjectRef> deviceLinkServices;
};
