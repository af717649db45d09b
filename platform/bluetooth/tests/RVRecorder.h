/*
 * Turns delegate callbacks into text so that a test can compare a whole sequence at once. A
 * callback formats its arguments, adds an error suffix through code() where it has an error, and
 * passes the line to add(), which checks the queue and appends to events. Objects a test needs
 * afterwards, such as pipes or requests, are also kept in typed vectors. Create it with make(),
 * which sets the queue that add() relies on, and hand it out through as().
 */
#pragma once

// A delegate of every kind that writes each callback as one line, and checks
// that it arrives on the queue it was promised.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVPairingAgent.h"
#include "platform/bluetooth/RVPeripheralManager.h"
#include "platform/bluetooth/RVScalablePipeManager.h"
#include "platform/core/KQFormat.h"

// One recorder can serve several managers at once, and their lines then share one sequence. The
// central, peripheral and pipe managers all write "state N", so those lines do not tell which
// manager spoke; use separate recorders where that matters.
class RVRecorder : public KQObject,
                   public RVCentralManagerDelegate,
                   public RVPeripheralDelegate,
                   public RVPeripheralManagerDelegate,
                   public RVPairingAgentDelegate,
                   public RVScalablePipeManagerDelegate {
public:
    // The constructor is private, so this is the way to get a recorder, and it comes with its
    // queue already set. The queue must be the one given to the manager, or add() fails the test.
    static std::shared_ptr<RVRecorder> make(KQQueueRef queue) {
        auto r = std::shared_ptr<RVRecorder>(new RVRecorder());
        r->queue_ = std::move(queue);
        return r;
    }
    // P picks the delegate interface. The result is weak, so the caller must hold the shared
    // pointer from make() for as long as callbacks are expected.
    template <class P>
    std::weak_ptr<P> as() {
        return kq::weakAs<P>(this);
    }

    std::vector<std::string> events;
    // Filled together with rssi: the same index in both vectors belongs to the same discovery.
    std::vector<std::shared_ptr<RVPeripheral>> discovered;
    // Reads and writes share this vector in order of arrival.
    std::vector<std::shared_ptr<RVATTRequest>> requests;
    // Strong references, so a pipe can still be questioned after it has disconnected.
    std::vector<std::shared_ptr<RVScalablePipe>> pipes;
    // Filled by failed pairings alone; other callbacks leave their error just as text in events.
    std::vector<KQErrorRef> errors;
    std::vector<std::shared_ptr<RVPeer>> pairingPeers;
    std::vector<int64_t> rssi;

    // Clears the lines but not the object vectors, so indexes keep counting: a pipe connected
    // before take() is still pipes[0] after it.
    void take() { events.clear(); }
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        // rfind with position 0 can match just at the start, which makes this a prefix test whose
        // true or false adds 1 or 0. "registered" therefore counts "registered x" but not
        // "unregistered x", and an empty prefix counts every line.
        for (const auto& e : events) n += e.rfind(prefix, 0) == 0;
        return n;
    }

    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& m) override {
        add(KQFormat("state %d", static_cast<int>(m->state())));
    }
    void centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>&,
                                            const std::shared_ptr<RVPeripheral>& p) override {
        add("connected " + p->name());
    }
    void centralManagerDidDisconnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                    const std::shared_ptr<RVPeripheral>& p, const KQErrorRef& e) override {
        add("disconnected " + p->name() + code(e));
    }
    void centralManagerDidUpdatePeripheralConnectionState(const std::shared_ptr<RVCentralManager>&,
                                                          const std::shared_ptr<RVPeripheral>& p) override {
        // The state is read from the peripheral when the callback runs; the callback itself does
        // not carry it.
        add(KQFormat("connection state %d", static_cast<int>(p->state())));
    }
    void centralManagerDidFailToConnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                       const std::shared_ptr<RVPeripheral>& p, const KQErrorRef& e) override {
        add("failed to connect " + p->name() + code(e));
    }
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVCentralManager>&,
                                                                  const std::shared_ptr<RVPeripheral>& p,
                                                                  const KQDictionary& data, int64_t r) override {
        discovered.push_back(p);
        rssi.push_back(r);
        add("discovered " + data.get(RVAdvertisementDataLocalNameKey).stringValue());
    }

    void peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>& p, const KQErrorRef& e) override {
        // The number is what the peripheral holds at this moment, and an error follows it, as in
        // "services 0 error ...". The cast makes the argument fit %lu whatever size_t is on the
        // platform.
        add(KQFormat("services %lu", static_cast<unsigned long>(p->services().size())) + code(e));
    }
    void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<RVPeripheral>&,
                                                            const std::shared_ptr<RVService>& s,
                                                            const KQErrorRef& e) override {
        add(KQFormat("characteristics %lu", static_cast<unsigned long>(s->characteristics().size())) + code(e));
    }
    void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                       const std::shared_ptr<RVCharacteristic>& c,
                                                       const KQErrorRef& e) override {
        // Held in a local so that begin() and end() below belong to the same object. The bytes go
        // into the line unchanged, so the lines suit values that are text.
        const KQData v = c->value();
        add("read " + std::string(v.begin(), v.end()) + code(e));
    }
    void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                      const std::shared_ptr<RVCharacteristic>&, const KQErrorRef& e) override {
        add("wrote" + code(e));
    }

    void peripheralManagerDidUpdateState(const std::shared_ptr<RVPeripheralManager>& m) override {
        add(KQFormat("state %d", static_cast<int>(m->state())));
    }
    void peripheralManagerDidAddServiceError(const std::shared_ptr<RVPeripheralManager>&,
                                             const std::shared_ptr<RVService>&, const KQErrorRef& e) override {
        // Success and failure start alike, so count("service added") includes failures; compare
        // the whole line to tell them apart.
        add("service added" + code(e));
    }
    void peripheralManagerDidReceiveReadRequest(const std::shared_ptr<RVPeripheralManager>&,
                                                const std::shared_ptr<RVATTRequest>& r) override {
        requests.push_back(r);
        add(KQFormat("read request at %u", static_cast<unsigned>(r->offset())));
    }
    void peripheralManagerDidReceiveWriteRequests(const std::shared_ptr<RVPeripheralManager>&,
                                                  const std::vector<std::shared_ptr<RVATTRequest>>& rs) override {
        // A batch is flattened: three requests give three entries and three lines, and where the
        // batch began or ended is not recorded. An empty batch leaves no trace.
        for (const auto& r : rs) {
            requests.push_back(r);
            const KQData v = r->value();
            add("write request " + std::string(v.begin(), v.end()));
        }
    }
    void peripheralManagerDidStartAdvertisingError(const std::shared_ptr<RVPeripheralManager>&,
                                                   const KQErrorRef& e) override {
        add("advertising" + code(e));
    }
    void peripheralManagerIsReadyToUpdateSubscribers(const std::shared_ptr<RVPeripheralManager>&) override {
        add("ready to update");
    }
    void peripheralManagerCentralDidSubscribeToCharacteristic(const std::shared_ptr<RVPeripheralManager>&,
                                                              const std::shared_ptr<RVCentral>&,
                                                              const std::shared_ptr<RVCharacteristic>&) override {
        add("subscribed");
    }
    void peripheralManagerCentralDidUnsubscribeFromCharacteristic(const std::shared_ptr<RVPeripheralManager>&,
                                                                  const std::shared_ptr<RVCentral>&,
                                                                  const std::shared_ptr<RVCharacteristic>&) override {
        add("unsubscribed");
    }

    void pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>&,
                                                      const std::shared_ptr<RVPeer>& peer, RVPairingType type,
                                                      std::optional<uint32_t> passkey) override {
        pairingPeers.push_back(peer);
        // The test is for presence, not value, so a passkey of 0 is still written as " passkey 0".
        // The number is not padded: 42 gives "passkey 42", without leading zeros.
        add(KQFormat("pairing request type %d", static_cast<int>(type)) +
            (passkey ? KQFormat(" passkey %u", *passkey) : std::string()));
    }
    void pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&, const std::shared_ptr<RVPeer>&) override {
        add("paired");
    }
    void pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>&,
                                                       const std::shared_ptr<RVPeer>&, const KQErrorRef& e) override {
        // Keeps the error object itself, since the line holds no more than its domain and code.
        errors.push_back(e);
        add("pairing failed" + code(e));
    }
    void pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&, const std::shared_ptr<RVPeer>&) override {
        add("unpaired");
    }

    void scalablePipeManagerDidUpdateState(const std::shared_ptr<RVScalablePipeManager>& m) override {
        add(KQFormat("state %d", static_cast<int>(m->state())));
    }
    void scalablePipeManagerDidRegisterEndpointError(const std::shared_ptr<RVScalablePipeManager>&,
                                                     const std::string& name, const KQErrorRef& e) override {
        // A refusal has the same beginning as a success: "registered x" against "registered x
        // error RVErrorDomain 1".
        add("registered " + name + code(e));
    }
    void scalablePipeManagerDidUnregisterEndpoint(const std::shared_ptr<RVScalablePipeManager>&,
                                                  const std::string& name) override {
        add("unregistered " + name);
    }
    void scalablePipeManagerPipeDidConnect(const std::shared_ptr<RVScalablePipeManager>&,
                                           const std::shared_ptr<RVScalablePipe>& p) override {
        pipes.push_back(p);
        add("pipe connected " + p->name());
    }
    void scalablePipeManagerPipeDidDisconnectError(const std::shared_ptr<RVScalablePipeManager>&,
                                                   const std::shared_ptr<RVScalablePipe>& p, const KQErrorRef& e) override {
        add("pipe disconnected " + p->name() + code(e));
    }

private:
    RVRecorder() = default;
    // Gives an empty string for a null error, so callers can append it unconditionally. Otherwise
    // it has a leading space, as in " error RVErrorDomain 6"; the error's description is left out
    // so that lines do not depend on wording.
    static std::string code(const KQErrorRef& e) {
        return e ? KQFormat(" error %@ %lld", e->domain(), static_cast<long long>(e->code())) : std::string();
    }
    void add(std::string line) {
        // A failed check does not stop the test, and the line is still recorded, so the sequence
        // stays complete. The message uses line before the move below empties it.
        EXPECT_TRUE(queue_->isCurrent()) << line << " arrived off its queue";
        events.push_back(std::move(line));
    }
    KQQueueRef queue_;
};
