#include "swrelay/Daemon/QWZInstallationMonitor.h"

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/plist/KQPlist.h"
#include "swrelay/Daemon/QWZLog.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"

KQ_REGISTER_CLASS(QWZInstallationMonitor)

namespace {

bool isNoSuchFile(const KQErrorRef& error) {
    return error && error->domain() == KQBaseErrorDomain &&
           (error->code() == KQFileReadNoSuchFileError || error->code() == KQFileNoSuchFileError);
}

}  // namespace

std::shared_ptr<QWZInstallationMonitor> QWZInstallationMonitor::sharedInstallationMonitor() {
    return KQShared<QWZInstallationMonitor>::get([] { return init(); });
}

std::shared_ptr<QWZInstallationMonitor> QWZInstallationMonitor::init() {
    auto monitor = std::shared_ptr<QWZInstallationMonitor>(new QWZInstallationMonitor());
    monitor->queue_ = KQQueue::serial("com.orvane.QWZInstallationMonitor", KQQueueAttributes::autoreleasing());
    return monitor;
}

std::shared_ptr<const VXDevice> QWZInstallationMonitor::getActiveDevice() { return QWZActivePairedDevice(); }

std::optional<std::string> QWZInstallationMonitor::_installMarkerPath() {
    auto device = getActiveDevice();
    if (!device) {
        KQLogError(QWZLog(), "no active device exists");
        return std::nullopt;
    }
    const KQValue store = device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath);
    if (!store.isString() || store.stringValue().empty()) {
        KQLogError(QWZLog(), "paired device exists, but no pairing path exists");
        return std::nullopt;
    }
    return store.stringValue() + "/" + QWZInstallMarkerFileName;
}

bool QWZInstallationMonitor::_installIntervalHasPassedSinceDate(const std::optional<KQDate>& date) const {
    if (!date) return true;
    return !(KQDate::now().timeIntervalSinceReferenceDate() <
             date->timeIntervalSinceReferenceDate() + installTimeout_);
}

std::optional<std::string> QWZInstallationMonitor::_markerPathOrLog() {
    auto path = _installMarkerPath();
    if (!path) KQLogError(QWZLog(), "no install marker path");
    return path;
}

bool QWZInstallationMonitor::_removeMarkerAtPath(const std::string& path) {
    KQErrorRef error;
    if (KQFileManager::defaultManager()->removeItemAtPath(path, &error)) return true;
    if (!isNoSuchFile(error)) KQLogError(QWZLog(), "failed to remove install marker at %@: %@", path, error);
    return false;
}

std::optional<KQDate> QWZInstallationMonitor::_markerDateAtPath(const std::string& path) {
    auto data = KQFileManager::defaultManager()->contentsAtPath(path);
    if (!data) return std::nullopt;
    const KQValue marker = KQPlist::valueFromData(*data);
    const KQValue date = marker.isDictionary() ? marker.dictionaryValue().get(QWZInstallMarkerDateKey) : KQValue();
    if (!date.isDate()) return std::nullopt;
    return date.dateValue();
}

void QWZInstallationMonitor::trovikDidBeginInstallingDescriptor(const std::shared_ptr<const QWZDescriptor>& descriptor) {
    queue_->sync([&] {
        auto path = _markerPathOrLog();
        if (!path) return;
        auto fm = KQFileManager::defaultManager();
        if (fm->fileExistsAtPath(*path)) {
            // A marker left by an install that never reported back must not
            // block the next one for good.
            if (!_installIntervalHasPassedSinceDate(_markerDateAtPath(*path))) {
                KQLogDefault(QWZLog(), "received trovik did begin installing message but install marker already exists");
                return;
            }
            KQLogDefault(QWZLog(), "replacing expired install marker at %@", *path);
        }
        const KQDate now = KQDate::now();
        KQErrorRef error;
        const KQValue archived = QWZArchivedDataForObject(KQValue(std::const_pointer_cast<QWZDescriptor>(descriptor)));
        std::optional<KQData> data;
        if (archived.isData()) {
            data = KQPlist::dataFromValue(
                KQDictionary{{QWZInstallMarkerDescriptorKey, archived}, {QWZInstallMarkerDateKey, now}},
                KQPlistFormat::Binary, &error);
        } else {
            error = KQError::make(KQBaseErrorDomain, 2048, {{KQLocalizedDescriptionKey, "no descriptor to archive"}});
        }
        if (!data) {
            KQLogError(QWZLog(), "failed to serialize install marker: %@", error);
            return;
        }
        if (!fm->writeData(*data, *path, KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error)) {
            KQLogError(QWZLog(), "failed to create install marker at %@: %@", *path, error);
            return;
        }
        didCheckInstallMarker_ = true;
        descriptor_ = std::const_pointer_cast<QWZDescriptor>(descriptor);
        markerCreationDate_ = now;
    });
}

void QWZInstallationMonitor::trovikUpdateCompleted() {
    queue_->sync([&] {
        auto path = _markerPathOrLog();
        if (!path) return;
        auto fm = KQFileManager::defaultManager();
        if (!fm->fileExistsAtPath(*path)) {
            KQLogDefault(QWZLog(), "received trovik OS version change message but install marker does not exist");
            return;
        }
        if (_removeMarkerAtPath(*path)) {
            didCheckInstallMarker_ = true;
            descriptor_.reset();
            markerCreationDate_.reset();
        }
    });
}

std::shared_ptr<QWZDescriptor> QWZInstallationMonitor::descriptorBeingInstalled() {
    std::shared_ptr<QWZDescriptor> answer;
    queue_->sync([&] {
        auto path = _markerPathOrLog();
        if (!path) return;
        if (!didCheckInstallMarker_) {
            KQErrorRef error;
            auto data = KQFileManager::defaultManager()->contentsAtPath(*path, &error);
            if (!data) {
                if (!isNoSuchFile(error)) KQLogError(QWZLog(), "failed to read install marker at %@: %@", *path, error);
                return;
            }
            didCheckInstallMarker_ = true;
            const KQValue marker = KQPlist::valueFromData(*data, &error);
            if (!marker.isDictionary()) {
                KQLogError(QWZLog(), "failed to deserialize install marker: %@", error);
                return;
            }
            const KQValue date = marker.dictionaryValue().get(QWZInstallMarkerDateKey);
            markerCreationDate_ = date.isDate() ? std::optional<KQDate>(date.dateValue()) : std::nullopt;
            descriptor_ = QWZUnarchivedObjectForKey<QWZDescriptor>(marker.dictionaryValue(), QWZInstallMarkerDescriptorKey);
        }
        if (_installIntervalHasPassedSinceDate(markerCreationDate_)) {
            descriptor_.reset();
            markerCreationDate_.reset();
            _removeMarkerAtPath(*path);
            return;
        }
        answer = descriptor_;
    });
    return answer;
}
