/*
 * Decodes and encodes the two legacy records, which share three keys through VXLegacyDeviceLists,
 * while the device file adds a state machine, a build version and a property monitor. Each
 * initWithCoder fills an empty record and returns nullptr when one of the shared device maps is
 * malformed. Optional values that are unset are left out of the archive, and decoding accepts
 * their absence.
 */
#include "registry/store/VXDataFile.h"

#include "platform/core/KQFormat.h"
#include "registry/store/VXDataFileObjects.h"
#include "registry/store/VXDaemonDevice.h"

KQ_REGISTER_SECURE_CODING(VXSecureDataFile)
KQ_REGISTER_SECURE_CODING(VXDataFile)

namespace {
constexpr const char* kBornOn = "bornOn";
constexpr const char* kStateMachine = "stateMachine";
constexpr const char* kPairedDevices = "pairedDevices";
constexpr const char* kDiscoveredDevices = "discoveredDevices";
constexpr const char* kSystemBuildVersion = "systemBuildVersion";
constexpr const char* kLocalPropertyMonitor = "localPropertyMonitor";

// An absent map counts as empty, so a record written without the key still decodes. Only a present
// value that is no dictionary gives false, and `out` then keeps what it had.
bool decodeDeviceMap(KQCoder& coder, std::string_view key, VXLegacyDeviceMap& out) {
    KQValue value = coder.decodeObjectOfClassesForKey(
        {KQValueClasses::dictionary(), KQValueClasses::uuid(), VXDaemonDevice::kqClass()}, key);
    if (value.isNil()) {
        out = {};
        return true;
    }
    if (!value.isDictionary()) return false;
    out = value.dictionaryValue();
    return true;
}

// Decodes an object whose class lives in a library this one may not link.
std::shared_ptr<KQObject> decodeNamedObject(KQCoder& coder, std::string_view className, std::string_view key) {
    // Looked up by name at run time, so a missing class is an ordinary case here and not a link
    // error.
    const KQClass* cls = KQClass::named(className);
    if (!cls) {
        // Without the class nothing can read the value; a present value must
        // still fail the decode rather than vanish.
        if (coder.containsValueForKey(key)) coder.decodeObjectOfClassesForKey({}, key);
        return nullptr;
    }
    return coder.decodeObjectOfClassForKey(cls, key).objectValue();
}
}  // namespace

bool VXLegacyDeviceLists::decodeShared(KQCoder& coder) {
    KQValue bornOn = coder.decodeObjectOfClassForKey(KQValueClasses::date(), kBornOn);
    // A missing date, or a value of another type, just leaves bornOn_ unset; only the two maps
    // decide the result.
    if (bornOn.isDate()) bornOn_ = bornOn.dateValue();
    // A malformed paired map ends the decode before the discovered map is read.
    return decodeDeviceMap(coder, kPairedDevices, pairedDevices_) &&
           decodeDeviceMap(coder, kDiscoveredDevices, discoveredDevices_);
}

void VXLegacyDeviceLists::encodeShared(KQCoder& coder) const {
    if (bornOn_) coder.encodeObjectForKey(KQValue(*bornOn_), kBornOn);
    // Copies, so a later change of the maps never reaches the archive.
    coder.encodeObjectForKey(KQDictionary(pairedDevices_), kPairedDevices);
    coder.encodeObjectForKey(KQDictionary(discoveredDevices_), kDiscoveredDevices);
}

std::shared_ptr<VXSecureDataFile> VXSecureDataFile::init() {
    return std::shared_ptr<VXSecureDataFile>(new VXSecureDataFile());
}

std::shared_ptr<VXSecureDataFile> VXSecureDataFile::initWithCoder(KQCoder& coder) {
    auto file = init();
    return file->decodeShared(coder) ? file : nullptr;
}

void VXSecureDataFile::encodeWithCoder(KQCoder& coder) const { encodeShared(coder); }

std::string VXSecureDataFile::description() const {
    return KQFormat("bornOn=%@ pairedDevices=%@ discoveredDevices=%@", bornOn() ? KQValue(*bornOn()) : KQValue(),
                    KQValue(pairedDevices()), KQValue(discoveredDevices()));
}

std::shared_ptr<VXDataFile> VXDataFile::init() { return std::shared_ptr<VXDataFile>(new VXDataFile()); }

std::shared_ptr<VXDataFile> VXDataFile::initWithCoder(KQCoder& coder) {
    auto file = init();
    if (!file->decodeShared(coder)) return nullptr;
    // A null state machine does not fail the record, so the caller still gets the device maps.
    file->stateMachine_ = decodeNamedObject(coder, VXStateMachineClassName, kStateMachine);
    file->systemBuildVersion_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kSystemBuildVersion).stringValue();
    file->localPropertyMonitor_ = decodeNamedObject(coder, VXLocalPropertyMonitorClassName, kLocalPropertyMonitor);
    return file;
}
void VXDataFile::encodeWithCoder(KQCoder& coder) const {
    encodeShared(coder);
    if (stateMachine_) coder.encodeObjectForKey(KQValue(stateMachine_), kStateMachine);
    // An empty version is not written, so the archive makes no difference between empty and never
    // set.
    if (!systemBuildVersion_.empty()) coder.encodeObjectForKey(KQValue(systemBuildVersion_), kSystemBuildVersion);
    if (localPropertyMonitor_) coder.encodeObjectForKey(KQValue(localPropertyMonitor_), kLocalPropertyMonitor);
}

std::string VXDataFile::description() const {
    // Unset values are passed as nil, which keeps one argument for each placeholder.
    return KQFormat("bornOn=%@ stateMachine=%@ pairedDevices=%@ discoveredDevices=%@",
                    bornOn() ? KQValue(*bornOn()) : KQValue(), stateMachine_ ? KQValue(stateMachine_) : KQValue(),
                    KQValue(pairedDevices()), KQValue(discoveredDevices()));
}
