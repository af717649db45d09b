#include "registry/bluetooth/KWBulkCharacteristicReaderWriter.h"

#include <vector>

#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWPeripheralObserver.h"

KWBulkCharacteristicReaderWriter::KWBulkCharacteristicReaderWriter(std::optional<KQUUID> writeUUID,
                                                                   std::optional<KQUUID> readUUID, double timeout)
    : readCharacteristicUUID_(readUUID), writeCharacteristicUUID_(writeUUID), timeout_(timeout) {
    if (readCharacteristicUUID_) readerDeviceLookup_.emplace();
}

std::shared_ptr<KWBulkCharacteristicReaderWriter>
KWBulkCharacteristicReaderWriter::initWithWriteCharacteristicUUIDReadCharacteristicUUIDTimeout(
    std::optional<KQUUID> writeUUID, std::optional<KQUUID> readUUID, double timeout) {
    auto made = std::shared_ptr<KWBulkCharacteristicReaderWriter>(
        new KWBulkCharacteristicReaderWriter(writeUUID, readUUID, timeout));
    made->start();
    return made;
}

void KWBulkCharacteristicReaderWriter::start() {
    KWFactory::queue()->async([KQ_WEAK_SELF] {
        if (auto self = weakSelf.lock()) self->update();
    });
}

bool KWBulkCharacteristicReaderWriter::shouldAttemptReadFromAdvertisedName(const std::string&, const KQUUID&) {
    return true;
}

std::optional<KQData> KWBulkCharacteristicReaderWriter::writeDataForAdvertisedName(const std::string&, const KQUUID&) {
    return std::nullopt;
}

void KWBulkCharacteristicReaderWriter::writeResult(bool, const std::string&, const KQUUID&) {}

void KWBulkCharacteristicReaderWriter::readResult(const std::optional<KQData>&, const std::string&, const KQUUID&) {}

void KWBulkCharacteristicReaderWriter::readDiscoveredDevice(const std::string& device) {
    forceReadDevices_.insert(device);
    KWFactory::queue()->async([KQ_WEAK_SELF] {
        if (auto self = weakSelf.lock()) self->update();
    });
}

void KWBulkCharacteristicReaderWriter::invalidate() {
    invalidated_ = true;
    update();
}

void KWBulkCharacteristicReaderWriter::scheduleProximate(const std::shared_ptr<KWDevice>& device) {
    KWFactory::queue()->async([KQ_WEAK_SELF, device] {
        auto self = weakSelf.lock();
        if (self) self->discovererDeviceDidBecomeProximate(self->discoverer_, device);
    });
}

void KWBulkCharacteristicReaderWriter::dropAllWork() {
    for (const auto& [device, entry] : deviceEntries_) {
        if (entry->writer) entry->writer->invalidate();
        if (entry->reader) entry->reader->invalidate();
    }
    deviceEntries_.clear();
    if (readerDeviceLookup_) readerDeviceLookup_->clear();
}

void KWBulkCharacteristicReaderWriter::update() {
    if (invalidated_) {
        discoverer_.reset();
        central_.reset();
        dropAllWork();
        return;
    }
    auto factory = KWFactory::sharedFactory();
    if (!central_) central_ = factory->newCentralManagerWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
    if (!discoverer_) {
        factory->setDiscovererDeviceUUIDs({});
        factory->setDiscovererShouldScanForProximity(false);
        discoverer_ = factory->newDiscovererWithDelegate(kq::weakAs<KWDiscovererDelegate>(this));
        for (const auto& device : discoverer_->proximateDevices()) scheduleProximate(device);
    }
    if (central_->availability() == KWResourceAvailability::ResourceIsAvailable) {
        std::vector<std::shared_ptr<KWDevice>> forced;
        for (const auto& device : discoverer_->proximateDevices()) {
            auto match = forceReadDevices_.find(device->uuid().UUIDString());
            if (match == forceReadDevices_.end()) match = forceReadDevices_.find(device->name());
            if (match == forceReadDevices_.end()) continue;
            forceReadDevices_.erase(match);
            forced.push_back(device);
        }
        for (const auto& device : forced) {
            KWFactory::queue()->async([KQ_WEAK_SELF, device] {
                auto self = weakSelf.lock();
                if (!self) return;
                KQLogDefault(VXLogKWLibrary(), "%@[%p]: forced read of %@", self->className(),
                             static_cast<const void*>(self.get()), device->description());
                self->discovererDeviceDidBecomeProximate(self->discoverer_, device);
            });
        }
        return;
    }
    dropAllWork();
}

void KWBulkCharacteristicReaderWriter::discovererDeviceDidBecomeProximate(const std::shared_ptr<KWDiscoverer>&,
                                                                          const std::shared_ptr<KWDevice>& device) {
    if (invalidated_ || !device) return;
    std::shared_ptr<KWBulkCharacteristicEntry> entry;
    if (auto it = deviceEntries_.find(device); it != deviceEntries_.end()) entry = it->second;
    const std::string name = device->name();
    const KQUUID uuid = device->uuid();

    bool read = false;
    if (readCharacteristicUUID_ && !(entry && entry->reader)) {
        read = shouldAttemptReadFromAdvertisedName(name, uuid);
        if (!read) KQLogDefault(VXLogKWLibrary(), "%@: not reading %@", className(), device->description());
    }
    std::optional<KQData> data;
    if (writeCharacteristicUUID_ && !(entry && entry->writer)) {
        data = writeDataForAdvertisedName(name, uuid);
        if (!data) KQLogDefault(VXLogKWLibrary(), "%@: nothing to write to %@", className(), device->description());
    }
    auto ensureEntry = [&] {
        if (entry) return;
        entry = std::make_shared<KWBulkCharacteristicEntry>();
        entry->device = device;
        deviceEntries_[device] = entry;
    };

    if (read) {
        ensureEntry();
        auto observer = device->newObserverWithDelegate({});
        auto reader = KWCharacteristicReader::initWithDelegateTimeout(
            kq::weakAs<KWCharacteristicReaderDelegate>(this), timeout_, observer, KWPairingServiceUUID(),
            *readCharacteristicUUID_);
        entry->reader = reader;
        (*readerDeviceLookup_)[reader] = device;
    }
    if (data) {
        ensureEntry();
        auto observer = device->newObserverWithDelegate({});
        auto writer = KWCharacteristicWriter::initWithPeripheral(observer, KWPairingServiceUUID(), *writeCharacteristicUUID_);
        entry->writer = writer;
        writer->writeDataTimeout(*data, timeout_, [] {},
                                 [KQ_WEAK_SELF, device, name, uuid,
                                  weakWriter = std::weak_ptr<KWCharacteristicWriter>(writer)](const KQErrorRef& error) {
                                     auto self = weakSelf.lock();
                                     if (!self || (error && self->radioWentOff())) return;
                                     auto it = self->deviceEntries_.find(device);
                                     // Work that was dropped reports nothing.
                                     if (it == self->deviceEntries_.end() || !it->second->writer ||
                                         it->second->writer != weakWriter.lock())
                                         return;
                                     it->second->writer.reset();
                                     self->removeEntryIfIdle(device);
                                     self->writeResult(!error, name, uuid);
                                 });
    }
}

bool KWBulkCharacteristicReaderWriter::radioWentOff() {
    // A reader or writer may hear of the radio before we do: its failure
    // then belongs to the cancelled work.
    if (central_ && central_->availability() == KWResourceAvailability::ResourceIsAvailable) return false;
    dropAllWork();
    return true;
}

void KWBulkCharacteristicReaderWriter::removeEntryIfIdle(const std::shared_ptr<KWDevice>& device) {
    auto it = deviceEntries_.find(device);
    if (it != deviceEntries_.end() && !it->second->reader && !it->second->writer) deviceEntries_.erase(it);
}

void KWBulkCharacteristicReaderWriter::discovererDeviceDidBecomeUnproximate(const std::shared_ptr<KWDiscoverer>&,
                                                                            const std::shared_ptr<KWDevice>& device) {
    auto it = deviceEntries_.find(device);
    if (it == deviceEntries_.end()) return;
    auto entry = it->second;
    deviceEntries_.erase(it);
    if (entry->writer) entry->writer->invalidate();
    if (entry->reader) {
        if (readerDeviceLookup_) readerDeviceLookup_->erase(entry->reader);
        entry->reader->invalidate();
    }
}

void KWBulkCharacteristicReaderWriter::endRead(const std::shared_ptr<KWCharacteristicReader>& reader, bool succeeded,
                                               const std::optional<KQData>& data) {
    if (!readerDeviceLookup_) return;
    auto found = readerDeviceLookup_->find(reader);
    if (found == readerDeviceLookup_->end()) return;
    auto device = found->second;
    readerDeviceLookup_->erase(found);
    if (auto it = deviceEntries_.find(device); it != deviceEntries_.end() && it->second->reader == reader)
        it->second->reader.reset();
    reader->invalidate();
    removeEntryIfIdle(device);
    if (succeeded)
        readResult(data.value_or(KQData{}), device->name(), device->uuid());
    else
        readResult(std::nullopt, device->name(), device->uuid());
}

void KWBulkCharacteristicReaderWriter::characteristicReaderDidRead(const std::shared_ptr<KWCharacteristicReader>& reader,
                                                                   const std::optional<KQData>& data) {
    endRead(reader, true, data);
}

void KWBulkCharacteristicReaderWriter::characteristicReaderDidFailWithError(
    const std::shared_ptr<KWCharacteristicReader>& reader, const KQErrorRef& error) {
    KQLogError(VXLogKWLibrary(), "%@: read failed: %@", className(), error);
    if (radioWentOff()) return;
    endRead(reader, false, std::nullopt);
}
