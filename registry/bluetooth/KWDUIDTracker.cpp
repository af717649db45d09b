/*
 * Decides whether the registry's stored device digest still matches the phone it runs on. The
 * tracker loads one record when it is built, compares that record's digest with a freshly computed
 * one on request, and writeDUID() makes the current phone the known one. Whatever cannot be loaded
 * counts as a change.
 */
#include "registry/bluetooth/KWDUIDTracker.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQCrypto.h"
#include "registry/bluetooth/KWResource.h"

KQ_REGISTER_SECURE_CODING(KWDUIDData)

namespace {
// Used for both encoding and decoding; with another name, existing files would load without a
// digest and read as changed.
constexpr const char* kDigestKey = "DUIDSHA256";
}

std::shared_ptr<KWDUIDData> KWDUIDData::init() { return std::shared_ptr<KWDUIDData>(new KWDUIDData()); }

std::shared_ptr<KWDUIDData> KWDUIDData::initWithCoder(KQCoder& coder) {
    auto record = init();
    KQValue digest = coder.decodeObjectOfClassForKey(KQValueClasses::data(), kDigestKey);
    // A missing or mistyped value leaves stored_ empty but still gives a record, which
    // DUIDChanged() then reports as changed.
    if (digest.isData()) record->stored_ = digest.dataValue();
    return record;
}

std::shared_ptr<KWDUIDData> KWDUIDData::initWithTestDUID(const std::string& duid) {
    auto record = init();
    record->stored_ = _SHA256WithString(duid);
    return record;
}

// Writes the digest computed now, not stored_, so an archive describes the phone that made it.
void KWDUIDData::encodeWithCoder(KQCoder& coder) const { coder.encodeObjectForKey(DUIDSHA256(), kDigestKey); }

KQData KWDUIDData::DUIDSHA256() const {
    KQValue duid = KQDeviceAnswers::copyAnswer("UniqueDeviceID");
    return _SHA256WithString(duid.isString() ? duid.stringValue() : std::string());
}

KQData KWDUIDData::_SHA256WithString(const std::string& text) { return KQCrypto::sha256(std::string_view(text)); }

bool KWDUIDData::DUIDChanged() const { return !stored_ || *stored_ != DUIDSHA256(); }

void KWDUIDData::resetDUID() { stored_ = DUIDSHA256(); }

KWDUIDTracker::KWDUIDTracker() {
    if (auto test = KQPreferences::sharedInstance()->stringForKey("com.orvane.veskaregistry", "testDeviceDUID")) {
        data_ = KWDUIDData::initWithTestDUID(*test);
        // With a test value set, the file is not read at all.
        return;
    }
    const std::string path = VXDataFilePaths::pathToVeskaRegistryDUIDFile();
    KQValue loaded;
    if (auto bytes = KQFileManager::defaultManager()->contentsAtPath(path)) {
        try {
            // Only this one class is accepted. A damaged file raises, is logged and leaves loaded
            // empty, the same result as a missing file.
            loaded = KQKeyedUnarchiver::unarchivedObjectOfClassesRaising({KWDUIDData::kqClass()}, *bytes);
        } catch (const KQException& e) {
            KQLogError(VXLogKWLibrary(), "Failure loading DUID file %{public}@: Unarchiver threw exception %{public}@.",
                       path, e.reason());
        }
    }
    data_ = loaded.objectAs<KWDUIDData>();
    if (!data_) KQLogError(VXLogKWLibrary(), "Failure loading DUID file %{public}@: Unarchiver returned nil.", path);
}

void KWDUIDTracker::writeDUID() {
    if (!data_) data_ = KWDUIDData::init();
    // Updates the record in memory before the save, so this tracker stops reporting a change even
    // if the file cannot be written.
    data_->resetDUID();
    const std::string path = VXDataFilePaths::pathToVeskaRegistryDUIDFile();
    std::optional<KQData> archive;
    try {
        archive = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(data_), true);
    } catch (const KQException& e) {
        KQLogError(VXLogKWLibrary(), "Failure saving DUID file %{public}@: Archiver threw exception %{public}@.", path,
                   e.reason());
        return;
    }
    if (!archive) {
        KQLogError(VXLogKWLibrary(), "Failure saving DUID file %{public}@: Archiver returned \"nil\"", path);
        return;
    }
    auto files = KQFileManager::defaultManager();
    KQErrorRef error;
    // An error here is not collected; without the directory, the write below fails and is logged.
    files->createDirectoryAtPath(VXDataFilePaths::pathToVeskaRegistryStateDirectory(), true, {}, nullptr);
    // Atomic writing leaves the old file whole if the save is interrupted, and without file
    // protection it can be read while the phone is locked.
    if (!files->writeData(*archive, path, KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error))
        KQLogError(VXLogKWLibrary(), "Failure saving DUID file %{public}@: writeToFile returned \"NO\" %{public}@", path,
                   error ? error->localizedDescription() : std::string("(null)"));
}

bool KWDUIDTracker::DUIDChanged() const { return !data_ || data_->DUIDChanged(); }
