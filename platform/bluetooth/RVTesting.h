#pragma once

// Test face of the simulated Bluetooth LE radio: radio states, scripted watch
// peers with their GATT tables and pairing behaviour, scripted centrals
// towards the phone's peripheral manager, pipes, and the journal of every
// call the phone made. Delays are virtual seconds on the manager's queue.
// Everything is reset between tests (radio powered on, no peers).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/RVDefines.h"
#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

// What a peer answers to one attribute operation.
struct RVTestAttResult {
    int64_t att = RVATTErrorSuccess;
    KQData value;  // for reads
    double delay = 0;
};

struct RVTestCharacteristic {
    KQUUID uuid;
    uint32_t properties = RVCharacteristicPropertyRead | RVCharacteristicPropertyWrite;
    KQData value;
    // Defaults: reads answer `value`, writes store into `value`; both succeed.
    std::function<RVTestAttResult()> readHandler;
    std::function<RVTestAttResult(const KQData&)> writeHandler;
};

struct RVTestService {
    KQUUID uuid;
    std::vector<RVTestCharacteristic> characteristics;
};

enum class RVTestPairingOutcome : uint8_t {
    Complete,       // after a correct answer (or at once for just works)
    Fail,           // after the answer, with `failError`
    AlreadyPaired,  // at once: RVInternalErrorAlreadyPaired with `earlierIdentifier`
    Silent,         // the peer never asks and never ends
};

struct RVTestPairing {
    RVPairingType type = RVPairingType::JustWorks;
    std::optional<uint32_t> passkey;         // shown with the request
    std::optional<uint32_t> expectedPasskey;  // checked in the answer when set
    std::optional<KQData> expectedOOBKey;     // checked in an out-of-band answer when set
    double requestDelay = 0;                  // before the peer asks
    RVTestPairingOutcome outcome = RVTestPairingOutcome::Complete;
    KQErrorRef failError;  // default: RVInternalErrorAuthenticationFailed
    KQUUID earlierIdentifier;
    // The stack neither confirms an unpair request nor carries it out.
    bool ignoresUnpair = false;
    // When set, judges the phone's answer in place of the checks above
    // (nil: go on to `outcome`); a watch in another process answers here.
    std::function<KQErrorRef(RVPairingType, bool accept, const KQValue& passkey, const KQValue& oobKey)> answerHandler;
    // Told when the phone unpairs the peer (after the agents hear of it); a
    // watch in another process hears it here.
    std::function<void()> unpairHandler;
};

struct RVTestPeer {
    KQUUID identifier;
    std::string name;  // advertised local name and the peripheral's name
    std::vector<KQUUID> services;  // advertised
    KQDictionary advertisementExtras;
    int64_t rssi = -50;
    double interval = 0.1;  // seconds between advertisements
    double connectDelay = 0;
    std::vector<RVTestService> gatt;
    RVTestPairing pairing;
};

struct RVJournalEntry {
    std::string operation;
    KQDictionary details;
};

namespace RVTesting {

// Radio state for every role, or one role; each manager of the role hears a change.
void setState(RVManagerState state);
void setCentralState(RVManagerState state);
void setPeripheralState(RVManagerState state);
void setPipeState(RVManagerState state);
// Every manager hears its role's unchanged state once more, as a stack may report it.
void repeatStateReport();

// Watch peers. A peer is known (retrievable) once added and advertises while present.
void addPeer(const RVTestPeer& peer);
void appear(const KQUUID& peer);
void disappear(const KQUUID& peer);
void setRSSI(const KQUUID& peer, int64_t rssi);
// Ends every connection to the peer with `error` (default RVErrorConnectionTimeout).
void dropLink(const KQUUID& peer, KQErrorRef error = nullptr);
void failNextConnect(const KQUUID& peer, KQErrorRef error);
void setPairing(const KQUUID& peer, const RVTestPairing& pairing);
void setPaired(const KQUUID& peer, bool paired);
bool isPaired(const KQUUID& peer);
bool isConnected(const KQUUID& peer);
std::vector<std::string> tags(const KQUUID& peer);
void setLocalOOBData(const KQData& data);
// The next addService or startAdvertising of any manager fails with `error`.
void failNextAddService(KQErrorRef error);
void failNextAdvertising(KQErrorRef error);
// What the phone advertises now (nil while it does not).
KQValue phoneAdvertisement();

// Scripted centrals: a peer connected to the phone's peripheral role. A
// central is made on first use; its pairing script is set with setPairing.
bool centralConnect(const KQUUID& central);
void centralDisconnect(const KQUUID& central);
// Tickets of attribute operations; each result is released in request order
// per central, once the phone (or the stack) answered it and every earlier one.
uint64_t centralRead(const KQUUID& central, const KQUUID& characteristic, uint16_t offset = 0);
uint64_t centralWrite(const KQUUID& central, const KQUUID& characteristic, const KQData& data);
std::optional<RVTestAttResult> result(uint64_t ticket);
void centralSubscribe(const KQUUID& central, const KQUUID& characteristic);
void centralUnsubscribe(const KQUUID& central, const KQUUID& characteristic);
void readyToUpdateSubscribers();
// The central asks the phone to pair, with its script's type and passkey.
void centralRequestPairing(const KQUUID& central);

// Pipes. openPipe answers 0 when no manager holds the endpoint.
uint64_t openPipe(const KQUUID& peer, const std::string& endpoint);
void closePipe(uint64_t pipe, KQErrorRef error = nullptr);
void pipeSend(uint64_t pipe, const KQData& data);
// Everything the phone wrote on the pipe.
KQData pipeReceived(uint64_t pipe);
std::vector<std::string> registeredEndpoints();
// The stack drops a registration by itself.
void dropEndpoint(const std::string& endpoint);

// Every call the phone made, oldest first.
std::vector<RVJournalEntry> journal();
std::vector<RVJournalEntry> journal(const std::string& operation);
void clearJournal();

}  // namespace RVTesting
