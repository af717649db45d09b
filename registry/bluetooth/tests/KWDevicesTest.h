#pragma once

// Fixture of the device cluster: scripted watches on the simulated radio, a
// discoverer delegate and a pairer client that write what they hear into a
// journal.

#include <memory>
#include <string>
#include <vector>

#include "registry/bluetooth/KWDevice.h"
#include "registry/bluetooth/KWDeviceCollection.h"
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/KWPairer.h"
#include "registry/bluetooth/KWPeripheralConnector.h"
#include "registry/bluetooth/tests/KWEngineTest.h"

class KWTestDiscovererDelegate : public KWDiscovererDelegate {
public:
    explicit KWTestDiscovererDelegate(std::string name, std::shared_ptr<KWEvents> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {}
    void discovererDeviceDidAppear(const std::shared_ptr<KWDiscoverer>&, const std::shared_ptr<KWDevice>& d) override {
        note("appear", d);
    }
    void discovererDeviceDidBecomeDisplayable(const std::shared_ptr<KWDiscoverer>&,
                                              const std::shared_ptr<KWDevice>& d) override {
        note("displayable", d);
    }
    void discovererDeviceDidBecomeProximate(const std::shared_ptr<KWDiscoverer>&,
                                            const std::shared_ptr<KWDevice>& d) override {
        note("proximate", d);
    }
    void discovererDeviceDidDisappear(const std::shared_ptr<KWDiscoverer>&,
                                      const std::shared_ptr<KWDevice>& d) override {
        note("disappear", d);
    }
    void discovererDeviceDidBecomeUndisplayable(const std::shared_ptr<KWDiscoverer>&,
                                                const std::shared_ptr<KWDevice>& d) override {
        note("undisplayable", d);
    }
    void discovererDeviceDidBecomeUnproximate(const std::shared_ptr<KWDiscoverer>&,
                                              const std::shared_ptr<KWDevice>& d) override {
        note("unproximate", d);
    }
    void discovererBluetoothMayHaveFailed(const std::shared_ptr<KWDiscoverer>&) override {
        journal_->push_back(name_ + " may have failed");
    }
    void discovererBluetoothIsWorking(const std::shared_ptr<KWDiscoverer>&) override {
        journal_->push_back(name_ + " working");
    }

private:
    void note(const char* what, const std::shared_ptr<KWDevice>& d) {
        journal_->push_back(name_ + " " + what + " " + d->name());
    }
    std::string name_;
    std::shared_ptr<KWEvents> journal_;
};

// Answers endpoint requests with an always-available resource (or none) and
// pairing requests with the scripted answer.
class KWTestPairerClient : public KQObject, public KWPairerDelegate {
    KQ_CLASS(KWTestPairerClient, KQObject)

public:
    static std::shared_ptr<KWTestPairerClient> make(std::shared_ptr<KWEvents> journal) {
        return std::shared_ptr<KWTestPairerClient>(new KWTestPairerClient(std::move(journal)));
    }
    std::weak_ptr<KWPairerDelegate> delegate() { return kq::weakAs<KWPairerDelegate>(this); }

    bool giveEndpoint = true;
    bool answerAtOnce = true;
    int64_t answerType = static_cast<int64_t>(RVPairingType::OutOfBand);
    KQDictionary answerData;
    std::shared_ptr<KWResource> endpoint;
    KQErrorRef completionError;
    int completions = 0;

    void pairerRequestWithTypePasskey(const std::shared_ptr<KWPairer>& pairer, int64_t type,
                                      std::optional<uint32_t>) override {
        journal_->push_back("request " + std::to_string(type));
        if (answerAtOnce) pairer->respondWithTypeAcceptData(answerType, true, answerData);
    }
    void pairerCompletedWithError(const std::shared_ptr<KWPairer>&, const KQErrorRef& error) override {
        ++completions;
        completionError = error;
        journal_->push_back(error ? "failed " + error->domain() + " " + std::to_string(error->code()) : "paired");
    }
    std::shared_ptr<KWResource> pairerNewEndpointWithDelegate(const std::shared_ptr<KWPairer>&,
                                                              std::weak_ptr<KWResourceOwnerDelegate> owner) override {
        journal_->push_back("endpoint");
        if (!giveEndpoint) return nullptr;
        endpoint = KWFactory::sharedFactory()->newNullResourceWithDelegate(std::move(owner));
        return endpoint;
    }
    void pairerDidBeginToPair(const std::shared_ptr<KWPairer>&) override { journal_->push_back("begin"); }

private:
    explicit KWTestPairerClient(std::shared_ptr<KWEvents> journal) : journal_(std::move(journal)) {}
    std::shared_ptr<KWEvents> journal_;
};

class KWDevicesTest : public KWEngineTest {
protected:
    static KQUUID watchUUID(int n) {
        return *KQUUID::initWithUUIDString(KQFormat("BBBBBBBB-0000-4000-8000-%012d", n));
    }

    // A watch advertising the pairing service once a second.
    KQUUID addWatch(int n, const std::string& name, int64_t rssi = -50, double interval = 1.0) {
        RVTestPeer peer;
        peer.identifier = watchUUID(n);
        peer.name = name;
        peer.services = {KWPairingServiceUUID()};
        peer.rssi = rssi;
        peer.interval = interval;
        RVTesting::addPeer(peer);
        RVTesting::appear(peer.identifier);
        return peer.identifier;
    }

    // A watch advertising the pairing service once a second, whose GATT table
    // is the pairing service with `characteristics` (none: no service at all).
    KQUUID addPairingServiceWatch(int n, const std::string& name, std::vector<RVTestCharacteristic> characteristics) {
        RVTestPeer peer;
        peer.identifier = watchUUID(n);
        peer.name = name;
        peer.services = {KWPairingServiceUUID()};
        peer.interval = 1.0;
        if (!characteristics.empty()) peer.gatt = {RVTestService{KWPairingServiceUUID(), std::move(characteristics)}};
        RVTesting::addPeer(peer);
        RVTesting::appear(peer.identifier);
        return peer.identifier;
    }
    // Reads answer `result`; writes are stored.
    static RVTestCharacteristic scriptedCharacteristic(const KQUUID& uuid, RVTestAttResult result = {}) {
        RVTestCharacteristic c;
        c.uuid = uuid;
        c.readHandler = [result] { return result; };
        return c;
    }

    std::shared_ptr<KWDiscoverer> newDiscoverer(const std::shared_ptr<KWTestDiscovererDelegate>& delegate) {
        return onEngine([&] { return factory->newDiscovererWithDelegate(delegate); });
    }

    std::shared_ptr<KWDevice> deviceOf(const std::shared_ptr<KWDiscoverer>& discoverer, const KQUUID& uuid) {
        return onEngine([&] {
            auto devices = discoverer->devices();
            auto it = devices.find(uuid);
            return it == devices.end() ? nullptr : it->second;
        });
    }

    // The data of every characteristic write the phone made, as text.
    static std::vector<std::string> written() {
        std::vector<std::string> out;
        for (const auto& entry : RVTesting::journal("write")) {
            const KQData data = entry.details.get("data").dataValue();
            out.emplace_back(data.begin(), data.end());
        }
        return out;
    }

    size_t count(const std::string& operation) { return RVTesting::journal(operation).size(); }

    std::shared_ptr<KWEvents> journal = std::make_shared<KWEvents>();
};
