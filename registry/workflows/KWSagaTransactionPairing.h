#pragma once

// The migration slip's Bluetooth pairing step. As the companion (the phone)
// it finds the watch, reads the watch's sealed out-of-band record, writes
// back the sealed challenge with the phone's name, and pairs with the
// watch's out-of-band key. As the advertiser it advertises, keeps its own
// key in the stash and answers the peer's out-of-band request with it. On
// success the entry holds "newlyPairedPelwaveID"; the rollback unpairs it.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dispatch/KQTimerSource.h"
#include "registry/bluetooth/KWAdvertiser.h"
#include "registry/bluetooth/KWCharacteristicReader.h"
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/KWOOBKeyGenerator.h"
#include "registry/bluetooth/KWPairer.h"
#include "registry/bluetooth/KWResource.h"
#include "registry/workflows/KWMassUnpairer.h"
#include "registry/workflows/KWSagaServices.h"
#include "registry/workflows/KWTransaction.h"

class KWCharacteristicWriter;
class KWDevice;
class KWFactory;
class KWKey;
class KWPeripheralConnectorManager;
class KWSagaServiceOOBStash;
class VXPBBTMigrationOOBRead;

inline constexpr const char* KWSagaTransactionPairingErrorDomain = "com.orvane.veskaregistry.saga.KWSagaTransactionPairing";
inline constexpr const char* KWOperandIAmACompanionDevice = "iAmACompanionDevice";
inline constexpr const char* KWOperandDiscoverablePelwaveID = "discoverablePelwaveID";
inline constexpr const char* KWOperandNewlyPairedPelwaveID = "newlyPairedPelwaveID";
inline constexpr const char* KWSagaTransactionPairingReadCharacteristicUUIDString = "889DBEA2-6C42-4B56-A453-8EAB0976D184";
inline constexpr const char* KWSagaTransactionPairingWriteCharacteristicUUIDString = "35646DF5-E240-4355-8A8D-41271B5C4562";

enum class KWSagaTransactionPairingState : uint64_t { Idle = 0, Pairing = 1, Paired = 2, RollingBack = 3 };

struct KWSagaTransactionPairingReaderEntry {
    std::shared_ptr<KWCharacteristicReader> reader;
    std::shared_ptr<KWDevice> device;
    std::shared_ptr<KWPairer> pairer;
    std::optional<KQData> oobKey;
    std::shared_ptr<KWCharacteristicWriter> writer;  // keeps the challenge write alive
    bool readData = false;
};

class KWSagaTransactionPairing : public KWTransaction,
                                 public KWResourceOwnerDelegate,
                                 public KWOOBKeyGeneratorDelegate,
                                 public KWAdvertiserDelegate,
                                 public KWDiscovererDelegate,
                                 public KWPairerDelegate,
                                 public KWMassUnpairerDelegate,
                                 public KWCharacteristicReaderDelegate {
    KQ_CLASS(KWSagaTransactionPairing, KWTransaction)

public:
    using ReaderEntry = std::shared_ptr<KWSagaTransactionPairingReaderEntry>;

    static constexpr double kGlobalTimeout = 60;
    static constexpr double kPairingTimeout = 31;
    static constexpr double kReadTimeout = 70;
    static constexpr double kWriteTimeout = 65;

    static std::shared_ptr<KWSagaTransactionPairing> init();
    static bool canRollback() { return true; }
    ~KWSagaTransactionPairing() override;

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void updateAdvertisingName();
    void setAdvertisingName(const std::optional<std::string>& name);
    void setState(KWSagaTransactionPairingState state);
    void update();
    void connectUp(const KQUUID& peripheral);

    void generatorUpdatedKey(const std::shared_ptr<KWOOBKeyGenerator>&) override { update(); }
    void unpairerDidFinishUnpairingDevices(const std::shared_ptr<KWMassUnpairer>&, const std::set<KQUUID>& unpaired) override;
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override { update(); }
    void advertiserDeviceDidAppear(const std::shared_ptr<KWAdvertiser>&, const std::shared_ptr<KWDevice>&) override;
    void advertiserReceivedPairingRequestForDevice(const std::shared_ptr<KWAdvertiser>&,
                                                   const std::shared_ptr<KWDevice>& device) override;
    void discovererDeviceDidBecomeDisplayable(const std::shared_ptr<KWDiscoverer>&,
                                              const std::shared_ptr<KWDevice>& device) override;
    void characteristicReaderDidRead(const std::shared_ptr<KWCharacteristicReader>& reader,
                                     const std::optional<KQData>& data) override;
    void characteristicReaderDidFailWithError(const std::shared_ptr<KWCharacteristicReader>& reader,
                                              const KQErrorRef& error) override;
    void pairerRequestWithTypePasskey(const std::shared_ptr<KWPairer>& pairer, int64_t type,
                                      std::optional<uint32_t> passkey) override;
    void pairerCompletedWithError(const std::shared_ptr<KWPairer>& pairer, const KQErrorRef& error) override;
    std::shared_ptr<KWResource> pairerNewEndpointWithDelegate(const std::shared_ptr<KWPairer>& pairer,
                                                              std::weak_ptr<KWResourceOwnerDelegate> owner) override;

    ReaderEntry findPairingReaderEntryWithReader(const std::shared_ptr<KWCharacteristicReader>& reader, bool remove);
    ReaderEntry findPairingReaderEntryWithPairer(const std::shared_ptr<KWPairer>& pairer, bool remove);
    void timedOut();
    bool alreadyPaired() const;
    bool startedPairing() const;
    bool isReadingCharacteristic() const;
    void failWithError(const KQErrorRef& error);

    KWSagaTransactionPairingState state() const { return state_; }
    bool iAmACompanion() const;
    const std::optional<std::string>& advertisingName() const { return advertisingName_; }
    const std::shared_ptr<KWResource>& connector() const { return connector_; }
    bool hasGlobalTimer() const { return globalTimer_ != nullptr; }
    bool hasPairingTimer() const { return pairingTimer_ != nullptr; }
    const std::vector<ReaderEntry>& readers() const { return readers_; }

protected:
    KWSagaTransactionPairing() = default;

private:
    static KQErrorRef error(int64_t code, std::string description, KQDictionary extra = {});
    void startGlobalTimer();
    void startPairingTimer();
    void cancelTimers();
    void updatePairing();
    void updateRollingBack();
    void writeChallenge(const ReaderEntry& entry, const std::shared_ptr<VXPBBTMigrationOOBRead>& record);
    void challengeWritten(const ReaderEntry& entry, const KQData& oobKey, const KQErrorRef& error);
    std::weak_ptr<KWSagaTransactionPairing> weakSelf();

    EntryRef routingSlipEntry_;
    KWSagaTransactionPairingState state_ = KWSagaTransactionPairingState::Idle;
    RegistryRef serviceRegistry_;
    std::shared_ptr<KWFactory> factory_;
    std::shared_ptr<KWOOBKeyGenerator> oobKeyGenerator_;
    std::shared_ptr<KWDiscoverer> discoverer_;
    std::shared_ptr<KWSagaServiceOOBStash> oobKeyStash_;
    KQTimerSourceRef globalTimer_;
    std::shared_ptr<KWMassUnpairer> unpairer_;
    std::shared_ptr<KWPeripheralConnectorManager> connectorManager_;
    std::shared_ptr<KWResource> connector_;
    std::shared_ptr<KWResourceManager> fakePipeManager_;
    std::shared_ptr<KWAdvertiser> advertiser_;
    KQTimerSourceRef pairingTimer_;
    std::shared_ptr<KWKey> sharedKey_;
    std::vector<ReaderEntry> readers_;
    std::vector<std::shared_ptr<KWPairer>> pairers_;
    std::vector<std::shared_ptr<KWDevice>> pairingDevices_;
    std::shared_ptr<KWSetServiceDisconnection> disconnector_;
    std::shared_ptr<KWRegisterQLXAccountPlusDeviceNotificationRequest> notifier_;
    std::optional<std::string> advertisingName_;
    bool calledReadyToPair_ = false;
    bool watchReadFirstTime_ = false;
    bool reconnectedServices_ = false;
};
