#pragma once

// One read and one write of a fixed pair of characteristics of the pairing
// service on every advertising device that comes into proximity. A subclass
// decides per device whether to read and what to write, and receives the
// outcomes; work cut short by leaving proximity, the radio going off or
// `invalidate` is never reported.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "registry/bluetooth/KWCharacteristicReader.h"
#include "registry/bluetooth/KWCharacteristicWriter.h"
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/KWResource.h"

class KWCentralManager;

class KWBulkCharacteristicEntry : public KQObject {
    KQ_CLASS(KWBulkCharacteristicEntry, KQObject)

public:
    KWBulkCharacteristicEntry() = default;
    std::shared_ptr<KWCharacteristicReader> reader;
    std::shared_ptr<KWCharacteristicWriter> writer;
    std::shared_ptr<KWDevice> device;
};

class KWBulkCharacteristicReaderWriter : public KQObject,
                                         public KWDiscovererDelegate,
                                         public KWResourceOwnerDelegate,
                                         public KWCharacteristicReaderDelegate,
                                         public RVCentralManagerDelegate {
    KQ_CLASS(KWBulkCharacteristicReaderWriter, KQObject)

public:
    using DeviceEntries = std::map<std::shared_ptr<KWDevice>, std::shared_ptr<KWBulkCharacteristicEntry>>;
    using ReaderLookup = std::map<std::shared_ptr<KWCharacteristicReader>, std::shared_ptr<KWDevice>>;

    // On the engine queue. Either UUID may be none (no reads / no writes);
    // the work starts with the first update, which is scheduled here.
    static std::shared_ptr<KWBulkCharacteristicReaderWriter> initWithWriteCharacteristicUUIDReadCharacteristicUUIDTimeout(
        std::optional<KQUUID> writeUUID, std::optional<KQUUID> readUUID, double timeout);

    // Hooks, with the device's advertised name and Bluetooth identifier.
    virtual bool shouldAttemptReadFromAdvertisedName(const std::string& name, const KQUUID& bluetoothDeviceID);
    // None: no write.
    virtual std::optional<KQData> writeDataForAdvertisedName(const std::string& name, const KQUUID& bluetoothDeviceID);
    virtual void writeResult(bool success, const std::string& name, const KQUUID& bluetoothDeviceID);
    // None: the read failed; empty: the device lacks the service or the characteristic.
    virtual void readResult(const std::optional<KQData>& data, const std::string& name, const KQUUID& bluetoothDeviceID);

    // A device's UUID string or advertised name: read it once it is (or now
    // that it is) proximate.
    void readDiscoveredDevice(const std::string& device);
    void update();
    virtual void invalidate();

    void discovererDeviceDidBecomeProximate(const std::shared_ptr<KWDiscoverer>&,
                                            const std::shared_ptr<KWDevice>& device) override;
    void discovererDeviceDidBecomeUnproximate(const std::shared_ptr<KWDiscoverer>&,
                                              const std::shared_ptr<KWDevice>& device) override;
    void characteristicReaderDidRead(const std::shared_ptr<KWCharacteristicReader>& reader,
                                     const std::optional<KQData>& data) override;
    void characteristicReaderDidFailWithError(const std::shared_ptr<KWCharacteristicReader>& reader,
                                              const KQErrorRef& error) override;
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override { update(); }

    bool invalidated() const { return invalidated_; }
    const DeviceEntries& deviceEntries() const { return deviceEntries_; }
    const std::optional<ReaderLookup>& readerDeviceLookup() const { return readerDeviceLookup_; }
    const std::shared_ptr<KWDiscoverer>& discoverer() const { return discoverer_; }
    const std::optional<KQUUID>& readCharacteristicUUID() const { return readCharacteristicUUID_; }
    const std::optional<KQUUID>& writeCharacteristicUUID() const { return writeCharacteristicUUID_; }
    double timeout() const { return timeout_; }
    const std::set<std::string>& forceReadDevices() const { return forceReadDevices_; }
    const std::shared_ptr<KWCentralManager>& central() const { return central_; }

protected:
    KWBulkCharacteristicReaderWriter(std::optional<KQUUID> writeUUID, std::optional<KQUUID> readUUID, double timeout);
    // Schedules the first update; called once the object is owned.
    void start();

private:
    void endRead(const std::shared_ptr<KWCharacteristicReader>& reader, bool succeeded, const std::optional<KQData>& data);
    void dropAllWork();
    // Drops all work when the central role is gone.
    bool radioWentOff();
    void removeEntryIfIdle(const std::shared_ptr<KWDevice>& device);
    void scheduleProximate(const std::shared_ptr<KWDevice>& device);

    bool invalidated_ = false;
    DeviceEntries deviceEntries_;
    std::optional<ReaderLookup> readerDeviceLookup_;
    std::shared_ptr<KWDiscoverer> discoverer_;
    std::optional<KQUUID> readCharacteristicUUID_;
    std::optional<KQUUID> writeCharacteristicUUID_;
    double timeout_;
    std::set<std::string> forceReadDevices_;
    std::shared_ptr<KWCentralManager> central_;
};
