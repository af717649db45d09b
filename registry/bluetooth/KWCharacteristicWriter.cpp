/*
 * Sends queued data to a characteristic by walking through connecting, service discovery,
 * characteristic discovery and writing. update() picks the next state from the queue and from what
 * is available, setState() stores it, and updateStateWithNewState() does its work, sometimes
 * stepping on to a further state at once. New writes, peripheral callbacks and invalidation all
 * lead back to update(). An entry is marked written when it is sent and leaves the queue through
 * completeEntry(), after a response, a time-out or an invalidation.
 */
#include "registry/bluetooth/KWCharacteristicWriter.h"

#include <algorithm>

#include "platform/bluetooth/RVDefines.h"
#include "registry/bluetooth/KWCentralManager.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWPeripheralObserver.h"
#include "registry/bluetooth/KWTimer.h"

namespace {
using State = KWCharacteristicWriterState;
}  // namespace

// The timer belongs to the entry, so it must not outlive it.
KWCharacteristicWriterWriteEntry::~KWCharacteristicWriterWriteEntry() { KWCancelTimer(timer); }

KWCharacteristicWriter::KWCharacteristicWriter(std::shared_ptr<KWPeripheralObserver> peripheral,
                                               const KQUUID& serviceUUID, const KQUUID& characteristicUUID)
    : KWCharacteristicClient(std::move(peripheral), serviceUUID, characteristicUUID) {
    KQLogDefault(VXLogKWLife(), "init %@[%p]", std::string("KWCharacteristicWriter"), static_cast<const void*>(this));
}

KWCharacteristicWriter::~KWCharacteristicWriter() {
    KQLogDefault(VXLogKWLife(), "dealloc %@[%p]", std::string("KWCharacteristicWriter"), static_cast<const void*>(this));
}

std::shared_ptr<KWCharacteristicWriter> KWCharacteristicWriter::initWithPeripheral(
    std::shared_ptr<KWPeripheralObserver> peripheral, const KQUUID& serviceUUID, const KQUUID& characteristicUUID) {
    std::shared_ptr<KWCharacteristicWriter> writer(
        new KWCharacteristicWriter(std::move(peripheral), serviceUUID, characteristicUUID));
    // Started only once a shared_ptr owns the writer, because weak references to an object cannot
    // be taken inside its constructor.
    writer->startClient();
    return writer;
}

std::string KWCharacteristicWriter::stringForKWCharacteristicWriterState(uint64_t state) {
    return stateName("KWCharacteristicWriterState", state, "Writing");
}

// The flag is never cleared: update() tests it first, so a write queued later is cancelled with
// error 666 as well.
void KWCharacteristicWriter::invalidate() {
    invalidated_ = true;
    update();
}

void KWCharacteristicWriter::writeData(const KQData& data, KWWriteBegin begin, KWWriteCompletion completion) {
    writeDataTimeout(data, kDefaultTimeout, std::move(begin), std::move(completion));
}

void KWCharacteristicWriter::writeDataTimeout(const KQData& data, double timeout, KWWriteBegin begin,
                                              KWWriteCompletion completion) {
    auto entry = std::make_shared<KWCharacteristicWriterWriteEntry>();
    entry->data = data;
    entry->begin = std::move(begin);
    entry->completion = std::move(completion);
    std::weak_ptr<KWCharacteristicWriterWriteEntry> weakEntry = entry;
    // The entry owns the timer, so a strong reference to the entry in this block would form a
    // cycle. If the writer or the entry is gone when it fires, nothing happens.
    entry->timer = KWStartTimer(KWFactory::queue(), timeout, 0, 0, [KQ_WEAK_SELF, weakEntry] {
        auto self = weakSelf.lock();
        auto e = weakEntry.lock();
        if (self && e) self->writeTimedOut(e);
    });
    entry->writer = kq::weakSelf(this);
    writeFIFO_.push_back(entry);
    // update() starts the connection when the writer was idle. The write() after it covers a
    // writer that is already in Writing, where setState() would see no change and send nothing; in
    // other states it returns at once.
    update();
    write();
}

void KWCharacteristicWriter::writeTimedOut(const Entry& entry) {
    entry->timer.reset();
    writeFinished(makeError(KWCharacteristicWriterErrorDomain, 555, "Timeout writing to Bluetooth characteristic"), entry);
}

void KWCharacteristicWriter::writeFinished(const KQErrorRef& error, Entry entry) {
    if (error && error->domain() == KWCharacteristicWriterErrorDomain && error->code() == 666)
        KQLogDefault(VXLogKWLibrary(), "KWCharacteristicWriter write cancelled");
    else if (error)
        KQLogError(VXLogKWLibrary(), "KWCharacteristicWriter write failed: %@", error->description());
    else
        KQLogDefault(VXLogKWLibrary(), "KWCharacteristicWriter write succeeded");
    // A peripheral callback does not say which entry it answers, so the first entry marked written
    // is taken. With none sent, entry stays null and completeEntry() ignores it.
    if (!entry) {
        auto sent = std::find_if(writeFIFO_.begin(), writeFIFO_.end(), [](const Entry& e) { return e->written; });
        if (sent != writeFIFO_.end()) entry = *sent;
    }
    completeEntry(entry, error);
    update();
}

bool KWCharacteristicWriter::completeEntry(const Entry& entry, const KQErrorRef& error) {
    // An entry leaves the queue once, so its completion runs once.
    auto it = std::find(writeFIFO_.begin(), writeFIFO_.end(), entry);
    if (!entry || it == writeFIFO_.end()) return false;
    // Removed before the completion is scheduled, so a time-out and a response for the same entry
    // cannot both report. The completion is moved out and run on the queue later, where it may
    // queue new writes freely.
    writeFIFO_.erase(it);
    KWCancelTimer(entry->timer);
    if (auto completion = std::exchange(entry->completion, nullptr))
        KWFactory::queue()->async([completion = std::move(completion), error] { completion(error); });
    return true;
}

void KWCharacteristicWriter::setState(State state) {
    if (state == state_) return;
    logStateChange("KWCharacteristicWriter", "Writing", state_, state);
    // Stored before the entry action runs, because that action may call setState() again for the
    // next state.
    state_ = state;
    updateStateWithNewState(state);
}

void KWCharacteristicWriter::updateStateWithNewState(State state) {
    switch (state) {
    case State::Idle:
        clearSearch();
        if (auto connector = std::exchange(connector_, nullptr)) connector->invalidate();
        break;
    case State::Connecting:
        clearSearch();
        takeConnector();
        // Whatever was sent on the old connection may never be answered, so entries with a
        // completion are marked unsent and go out again. Entries without one keep their mark and
        // are not sent twice.
        for (const auto& entry : writeFIFO_)
            if (entry->completion) entry->written = false;
        break;
    case State::DiscoverServices:
        discoverServices();
        setState(State::WaitingForServices);
        break;
    case State::DiscoverNextCharacteristics:
        if (discoverNextCharacteristics()) {
            setState(State::WaitingForCharacteristics);
        } else {
            KQLogError(VXLogKWLibrary(), "KWCharacteristicWriter has no service left to search");
            setState(State::Connecting);
        }
        break;
    case State::Writing:
        services_.clear();
        write();
        break;
    case State::WaitingForServices:
    case State::WaitingForCharacteristics:
        break;
    }
}

void KWCharacteristicWriter::write() {
    if (state_ != State::Writing) return;
    auto p = platformPeripheral();
    // Begin blocks may queue further writes.
    const auto snapshot = writeFIFO_;
    for (const auto& entry : snapshot)
        if (!entry->written) {
            // Marked before any begin block runs, so a nested write() from such a block skips this
            // entry.
            entry->written = true;
            if (p && characteristic_)
                p->writeValueForCharacteristicType(entry->data, characteristic_, RVCharacteristicWriteType::WithResponse);
        }
    // Runs after all the data has been handed over. Taking the block out of the entry makes it run
    // once, even if the entry is sent again after a reconnect.
    for (const auto& entry : snapshot)
        if (auto begin = std::exchange(entry->begin, nullptr)) begin();
}

void KWCharacteristicWriter::update() {
    if (invalidated_) {
        const auto error = makeError(KWCharacteristicWriterErrorDomain, 666, "Writer invalidated");
        const auto snapshot = writeFIFO_;
        for (const auto& entry : snapshot)
            if (completeEntry(entry, error)) KQLogDefault(VXLogKWLibrary(), "KWCharacteristicWriter write cancelled");
        writeFIFO_.clear();
        setState(State::Idle);
        dropResources();
        return;
    }
    if (writeFIFO_.empty()) {
        setState(State::Idle);
        return;
    }
    // Losing either resource sends the writer back to Connecting from any state; while it is
    // already there, setState() does nothing and the writer simply waits.
    if (isAvailable(central_) && isAvailable(connector_)) {
        if (auto next = nextSearchState(state_)) setState(*next);
    } else {
        setState(State::Connecting);
    }
}

void KWCharacteristicWriter::peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>& peripheral,
                                                           const KQErrorRef& error) {
    // Drops late answers and answers for other peripherals, which would otherwise move the state
    // machine out of step.
    if (!isObservedPeripheral(peripheral) || state_ != State::WaitingForServices) return;
    if (error) {
        setState(State::Connecting);
    } else {
        if (!collectServices(peripheral)) {
            writeFinished(makeError(KWCharacteristicWriterErrorDomain, 565, "Service not discovered"), nullptr);
            return;
        }
    }
    update();
}

void KWCharacteristicWriter::peripheralDidDiscoverCharacteristicsForServiceError(
    const std::shared_ptr<RVPeripheral>& peripheral, const std::shared_ptr<RVService>& service,
    const KQErrorRef& error) {
    if (!isObservedPeripheral(peripheral) || state_ != State::WaitingForCharacteristics) return;
    if (error) KQLogError(VXLogKWLibrary(), "KWCharacteristicWriter characteristic discovery: %@", error->description());
    // Services are searched one at a time. For example, with two services and no match in the
    // first, the state goes back to DiscoverNextCharacteristics, and error 575 comes only after
    // the second.
    if (findCharacteristic(service)) {
        setState(State::Writing);
    } else if (!services_.empty()) {
        setState(State::DiscoverNextCharacteristics);
    } else {
        writeFinished(makeError(KWCharacteristicWriterErrorDomain, 575, "Characteristic not discovered"), nullptr);
        return;
    }
    update();
}

void KWCharacteristicWriter::peripheralDidWriteValueForCharacteristicError(
    const std::shared_ptr<RVPeripheral>& peripheral, const std::shared_ptr<RVCharacteristic>& characteristic,
    const KQErrorRef& error) {
    if (!isObservedPeripheral(peripheral) || state_ != State::Writing || !characteristic ||
        characteristic->UUID() != characteristicUUID_)
        return;
    // Reconnecting is not a failure of the write: the entry stays queued, its timer keeps running
    // and it is sent again from Connecting.
    if (asksToReconnect(error)) {
        setState(State::Connecting);
        update();
        return;
    }
    writeFinished(error, nullptr);
}
