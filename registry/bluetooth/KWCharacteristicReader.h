/*
 * Declares a single-use read built as a state machine on KWCharacteristicClient, the base it
 * shares with the characteristic writer. A caller obtains a reader from one of the two factories
 * and gets the outcome through the delegate, as data that may be absent or as an error. Progress
 * arrives through the overridden peripheral callbacks, one for each stage: services,
 * characteristics, value. The state type is the client's own, so a change to that enum reaches the
 * reader and the writer alike.
 */
#pragma once

// One read of one GATT characteristic of one service on one watch: brings up
// the connection through a connector, discovers the service and then the
// characteristic, reads it and tells the delegate once, under a time-out.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "registry/bluetooth/KWCharacteristicClient.h"

class KWCharacteristicReader;
class KWPeripheralObserver;

inline constexpr const char* KWCharacteristicReaderErrorDomain = "com.orvane.veskaregistry.tethra.read";

using KWCharacteristicReaderState = KWCharacteristicClientState;

// Both outcomes are pure virtual, so a delegate has to handle each. The reader is passed along,
// which lets one delegate serve several readers.
class KWCharacteristicReaderDelegate {
public:
    virtual ~KWCharacteristicReaderDelegate() = default;
    // No data when the service or the characteristic is missing.
    virtual void characteristicReaderDidRead(const std::shared_ptr<KWCharacteristicReader>&,
                                             const std::optional<KQData>& data) = 0;
    virtual void characteristicReaderDidFailWithError(const std::shared_ptr<KWCharacteristicReader>&,
                                                      const KQErrorRef& error) = 0;
};

class KWCharacteristicReader : public KWCharacteristicClient {
    KQ_CLASS(KWCharacteristicReader, KWCharacteristicClient)

public:
    static constexpr double kDefaultTimeout = 30;

    // On the engine queue; the first step runs asynchronously.
    static std::shared_ptr<KWCharacteristicReader> initWithDelegate(
        std::weak_ptr<KWCharacteristicReaderDelegate> delegate, std::shared_ptr<KWPeripheralObserver> peripheral,
        const KQUUID& serviceUUID, const KQUUID& characteristicUUID);
    // The time-out is fixed here for the life of the reader; timeout_ is const, so another value
    // needs another reader.
    static std::shared_ptr<KWCharacteristicReader> initWithDelegateTimeout(
        std::weak_ptr<KWCharacteristicReaderDelegate> delegate, double timeout,
        std::shared_ptr<KWPeripheralObserver> peripheral, const KQUUID& serviceUUID,
        const KQUUID& characteristicUUID);
    ~KWCharacteristicReader() override;

    static std::string stringForKWCharacteristicReaderState(uint64_t state);

    KWCharacteristicReaderState state() const { return state_; }
    // Reruns the entry action also when the state is unchanged.
    void setState(KWCharacteristicReaderState state);
    void invalidate();
    void update() override;

    void peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) override;
    void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<RVPeripheral>&,
                                                            const std::shared_ptr<RVService>&,
                                                            const KQErrorRef&) override;
    void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                       const std::shared_ptr<RVCharacteristic>&,
                                                       const KQErrorRef&) override;

protected:
    // Protected, so outside code has to go through the factories and always holds the reader in a
    // shared_ptr.
    KWCharacteristicReader(std::weak_ptr<KWCharacteristicReaderDelegate> delegate, double timeout,
                           std::shared_ptr<KWPeripheralObserver> peripheral, const KQUUID& serviceUUID,
                           const KQUUID& characteristicUUID);

private:
    void updateStateWithNewState(KWCharacteristicReaderState state);
    void readTimedOut();
    // Takes both an error and optional data, which together cover what the two delegate methods
    // need.
    void readFinished(const KQErrorRef& error, const std::optional<KQData>& data);
    void read();

    // Weak: the reader does not keep its delegate alive, so somebody else must own it until the
    // answer has come.
    std::weak_ptr<KWCharacteristicReaderDelegate> delegate_;
    KQTimerSourceRef timer_;
    const double timeout_;
    bool waitingForRead_ = false;
    int64_t readAttemptCounter_ = 0;
    bool invalidated_ = false;
    bool tornDown_ = false;
    KWCharacteristicReaderState state_ = KWCharacteristicReaderState::Idle;
};
