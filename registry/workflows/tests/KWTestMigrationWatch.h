#pragma once

// The watch of the migration tests on the simulated radio.

#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/RVTesting.h"
#include "platform/core/KQDate.h"
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/tests/KWMigrationTestSupport.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/workflows/KWSagaTransactionPairing.h"

// A watch that advertises the migration service, answers the out-of-band read
// with a record sealed under the shared key, takes the challenge write and
// accepts the out-of-band pairing with the key it sent.
struct KWTestMigrationWatch {
    KWTestPeer peer;
    KQUUID identifier = *KQUUID::initWithUUIDString("BBBBBBBB-0000-4000-8000-000000000046");
    KQData oobKey = KQData(16, 0x3c);
    KQData challenge = KQData(32, 0x77);
    int32_t errorCode = 0;
    bool fatal = false;
    bool ignoresUnpair = false;
    RVPairingType pairingType = RVPairingType::OutOfBand;
    double readDelay = 0;
    double pairingRequestDelay = 0;
    std::vector<KQData> writes;

    void install(const std::string& name = "Watch") {
        RVTestCharacteristic read;
        read.uuid = *KQUUID::initWithUUIDString(KWSagaTransactionPairingReadCharacteristicUUIDString);
        read.readHandler = [this] {
            auto record = VXPBBTMigrationOOBRead::init();
            record->setOobKey(oobKey);
            record->setChallenge(challenge);
            if (errorCode) {
                record->setErrorCode(errorCode);
                record->setErrorIsFatal(fatal);
            }
            return RVTestAttResult{RVATTErrorSuccess, *peer.seal(record->data(), KQDate::now()), readDelay};
        };
        RVTestCharacteristic write;
        write.uuid = *KQUUID::initWithUUIDString(KWSagaTransactionPairingWriteCharacteristicUUIDString);
        write.writeHandler = [this](const KQData& data) {
            writes.push_back(data);
            return RVTestAttResult{};
        };
        RVTestPeer radioPeer;
        radioPeer.identifier = identifier;
        radioPeer.name = name;
        radioPeer.services = {KWPairingServiceUUID()};
        radioPeer.interval = 1.0;
        radioPeer.gatt = {RVTestService{KWPairingServiceUUID(), {read, write}}};
        radioPeer.pairing.type = pairingType;
        radioPeer.pairing.requestDelay = pairingRequestDelay;
        radioPeer.pairing.expectedOOBKey = oobKey;
        radioPeer.pairing.ignoresUnpair = ignoresUnpair;
        RVTesting::addPeer(radioPeer);
        RVTesting::appear(identifier);
    }
    std::shared_ptr<VXPBBTMigrationChallengeWrite> lastChallengeWrite() const {
        if (writes.empty()) return nullptr;
        auto opened = peer.open(writes.back(), KQDate::now());
        return opened ? VXPBBTMigrationChallengeWrite::initWithData(*opened) : nullptr;
    }
};
