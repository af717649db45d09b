#pragma once

// Queued writes to one GATT characteristic of one service on one watch. The
// writer holds a connection only while writes are queued; every write has its
// own time-out, an optional block run once its data went out and an optional
// completion. Responses are matched to the sent writes in order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "registry/bluetooth/KWCharacteristicClient.h"

class KWCharacteristicWriter;
class KWPeripheralObserver;

inline constexpr const char* KWCharacteristicWriterErrorDomain = "com.orvane.veskaregistry.tethra.write";

using KWCharacteristicWriterState = KWCharacteristicClientState;

using KWWriteBegin = std::function<void()>;
using KWWriteCompletion = std::function<void(const KQErrorRef&)>;

class KWCharacteristicWriterWriteEntry : public KQObject {
    KQ_CLASS(KWCharacteristicWriterWriteEntry, KQObject)

public:
    KWCharacteristicWriterWriteEntry() = default;
    ~KWCharacteristicWriterWriteEntry() override;

    bool written = false;
    KQData data;
    KWWriteBegin begin;
    KWWriteCompletion completion;
    KQTimerSourceRef timer;
    std::weak_ptr<KWCharacteristicWriter> writer;
};

class KWCharacteristicWriter : public KWCharacteristicClient {
    KQ_CLASS(KWCharacteristicWriter, KWCharacteristicClient)

public:
    static constexpr double kDefaultTimeout = 30;

    // On the engine queue; the first step runs asynchronously.
    static std::shared_ptr<KWCharacteristicWriter> initWithPeripheral(std::shared_ptr<KWPeripheralObserver> peripheral,
                                                                      const KQUUID& serviceUUID,
                                                                      const KQUUID& characteristicUUID);
    ~KWCharacteristicWriter() override;

    static std::string stringForKWCharacteristicWriterState(uint64_t state);

    void invalidate();
    void writeData(const KQData& data, KWWriteBegin begin, KWWriteCompletion completion);
    // The time-out counts from now, whatever the state. The completion always
    // runs asynchronously; the begin block runs inside the call when the
    // writer is already writing.
    void writeDataTimeout(const KQData& data, double timeout, KWWriteBegin begin, KWWriteCompletion completion);

    KWCharacteristicWriterState state() const { return state_; }
    // An unchanged state does nothing.
    void setState(KWCharacteristicWriterState state);
    void update() override;
    size_t queuedWrites() const { return writeFIFO_.size(); }

    void peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) override;
    void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<RVPeripheral>&,
                                                            const std::shared_ptr<RVService>&,
                                                            const KQErrorRef&) override;
    void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                      const std::shared_ptr<RVCharacteristic>&,
                                                      const KQErrorRef&) override;

protected:
    KWCharacteristicWriter(std::shared_ptr<KWPeripheralObserver> peripheral, const KQUUID& serviceUUID,
                           const KQUUID& characteristicUUID);

private:
    using Entry = std::shared_ptr<KWCharacteristicWriterWriteEntry>;

    void updateStateWithNewState(KWCharacteristicWriterState state);
    void write();
    void writeTimedOut(const Entry& entry);
    // Without an entry: the oldest sent one, if any.
    void writeFinished(const KQErrorRef& error, Entry entry);
    // Takes a queued entry off the queue and reports `error` to it; false when it had left already.
    bool completeEntry(const Entry& entry, const KQErrorRef& error);

    std::vector<Entry> writeFIFO_;
    bool invalidated_ = false;
    KWCharacteristicWriterState state_ = KWCharacteristicWriterState::Idle;
};
