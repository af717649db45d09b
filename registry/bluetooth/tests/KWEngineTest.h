/*
 * Turns the callbacks of resources and of the Bluetooth layer into lines of text, so a test can
 * check content and order with one comparison of vectors. Owners given the same journal append to
 * one sequence, which also shows the order between them. The fixture makes the engine queue and
 * then the factory on it; tests pass their work through onEngine, which waits for the result, and
 * hand an owner's weak pointer to the factory's creation methods.
 */
#pragma once

// The engine's fixture (the factory on its own queue, as the daemon makes
// it) and an owner of every kind that writes each callback as one line into
// a journal it may share with other owners.

#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVPairingAgent.h"
#include "platform/bluetooth/RVPeripheralManager.h"
#include "platform/bluetooth/RVScalablePipeManager.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/core/KQFormat.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/bluetooth/KWFactory.h"

using KWEvents = std::vector<std::string>;

// Only hears availability changes.
class KWPlainOwner : public KWResourceOwnerDelegate {
public:
    // The journal must not be null, since lines are pushed through it unchecked; KWTestOwner::make
    // supplies one when none is given.
    explicit KWPlainOwner(std::string name, std::shared_ptr<KWEvents> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {}
    // Writes the availability as its enum number and adds domain and code if there is an error. An
    // owner "a" with availability 2 and error 5 in domain "X" gives "a availability 2 X 5".
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>& resource) override {
        std::string line = name_ + " availability " + std::to_string(static_cast<int>(resource->availability()));
        if (resource->error())
            line += " " + resource->error()->domain() + " " + std::to_string(resource->error()->code());
        journal_->push_back(line);
    }

protected:
    // Puts the owner's name in front, which tells the lines of owners with a common journal apart.
    void note(const std::string& text) { journal_->push_back(name_ + " " + text); }
    std::string name_;
    std::shared_ptr<KWEvents> journal_;
};

// Joins the delegate roles in one object, so the same owner can be passed for any of these
// resources and its callbacks land in one sequence.
class KWTestOwner : public KQObject,
                    public KWPlainOwner,
                    public RVCentralManagerDelegate,
                    public RVPeripheralManagerDelegate,
                    public RVPairingAgentDelegate,
                    public RVScalablePipeManagerDelegate {
    KQ_CLASS(KWTestOwner, KQObject)

public:
    // The constructor is private, so owners come from here and are held by a shared pointer, which
    // owner() needs. Plain new is used because make_shared cannot reach a private constructor.
    static std::shared_ptr<KWTestOwner> make(std::string name, std::shared_ptr<KWEvents> journal = nullptr) {
        if (!journal) journal = std::make_shared<KWEvents>();
        return std::shared_ptr<KWTestOwner>(new KWTestOwner(std::move(name), std::move(journal)));
    }
    // The pointer is weak: the test must keep the owner itself alive for as long as it expects
    // callbacks.
    std::weak_ptr<KWResourceOwnerDelegate> owner() { return kq::weakAs<KWResourceOwnerDelegate>(this); }
    KWEvents& events() { return *journal_; }
    // Hands over the lines so far and leaves the journal empty, for each owner that shares it.
    KWEvents take() { return std::exchange(*journal_, {}); }

    // Run inside the next callback of any kind (to act from within a fan-out).
    std::function<void()> onNextCallback;

    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& m) override {
        note("central state " + std::to_string(static_cast<int>(m->state())));
    }
    // Notes the identifier and leaves out advertisement data and signal strength. The line is
    // written before fire(), so it precedes whatever the action causes.
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVCentralManager>&,
                                                                  const std::shared_ptr<RVPeripheral>& p,
                                                                  const KQDictionary&, int64_t) override {
        note("discovered " + p->identifier().UUIDString());
        fire();
    }
    void peripheralManagerDidUpdateState(const std::shared_ptr<RVPeripheralManager>& m) override {
        note("peripheral state " + std::to_string(static_cast<int>(m->state())));
    }
    void peripheralManagerDidStartAdvertisingError(const std::shared_ptr<RVPeripheralManager>&,
                                                   const KQErrorRef& error) override {
        note(error ? "advertising failed " + std::to_string(error->code()) : "advertising");
    }
    // The agent may be null here, and the line then says so; the passkey is not noted.
    void pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>& agent,
                                                      const std::shared_ptr<RVPeer>&, RVPairingType type,
                                                      std::optional<uint32_t>) override {
        note("pairing request " + std::to_string(static_cast<int>(type)) + (agent ? "" : " without agent"));
    }
    void pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&,
                                            const std::shared_ptr<RVPeer>&) override {
        note("paired");
    }
    void scalablePipeManagerDidUpdateState(const std::shared_ptr<RVScalablePipeManager>& m) override {
        note("pipe state " + std::to_string(static_cast<int>(m->state())));
        fire();
    }
    void scalablePipeManagerDidRegisterEndpointError(const std::shared_ptr<RVScalablePipeManager>&,
                                                     const std::string& endpoint, const KQErrorRef& error) override {
        note("registered " + endpoint + (error ? " with error" : ""));
    }
    void scalablePipeManagerPipeDidConnect(const std::shared_ptr<RVScalablePipeManager>&,
                                           const std::shared_ptr<RVScalablePipe>& pipe) override {
        note("pipe connected " + pipe->name());
    }

private:
    KWTestOwner(std::string name, std::shared_ptr<KWEvents> journal)
        : KWPlainOwner(std::move(name), std::move(journal)) {}
    // Called at the end of the discovery and pipe state callbacks. The action is taken out of the
    // member before it runs, so it runs once and may itself set the action for a later callback.
    void fire() {
        if (auto f = std::exchange(onNextCallback, nullptr)) f();
    }
};

class KWEngineTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // A serial queue runs one block at a time, which keeps engine work in order.
        queue = KQQueue::serial("com.orvane.veskaregistry.test.engine");
        // The factory is made from a block on the queue it is given, so it is created where its
        // later calls must run.
        queue->sync([&] { factory = KWFactory::sharedFactoryWithQueue(queue); });
    }

    // Runs `work` on the engine queue, as every caller of the engine does,
    // after what the queue already holds.
    template <class F>
    auto onEngine(F&& work) {
        using R = decltype(work());
        // The void case needs its own branch because a variable of type void cannot be declared.
        if constexpr (std::is_void_v<R>) {
            queue->sync(work);
        } else {
            // The result type must have a default constructor. Capturing the local by reference
            // works because sync returns after the block has run.
            R result{};
            queue->sync([&] { result = work(); });
            return result;
        }
    }

    KQQueueRef queue;
    std::shared_ptr<KWFactory> factory;
};
