/*
 * Builds errors, moves model objects in and out of message dictionaries, finds the active paired
 * device, and turns codes and messages into text for logs. Archiving and unarchiving are
 * counterparts: one wraps an object as data, the other accepts only data and checks the class of
 * what comes out. Failures in either are logged and returned as null or nil, so callers test the
 * result instead of catching an error.
 */
#include "platform/kits/softwareupdate/QWZUtilities.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLog.h"
#include "platform/kits/softwareupdate/QWZDefines.h"

namespace {

KQ_LOG_HANDLE(utilitiesLog, "com.orvane.swrelay", "utilities")

}  // namespace

KQErrorRef QWZCreateErrorWithDescription(std::string domain, int64_t code, const KQErrorRef& underlying,
                                         const std::optional<std::string>& description) {
    KQDictionary details;
    if (description) details.set(KQLocalizedDescriptionKey, *description);
    if (underlying) details.set(KQUnderlyingErrorKey, KQValue(underlying));
    return KQError::make(std::move(domain), code, std::move(details));
}

KQValue QWZArchivedDataForObject(const KQValue& object) {
    // Having nothing to send is normal, so this returns the marker without logging, unlike a
    // failed archive below.
    if (object.isNil() || object.isNull()) return KQValue::null();
    KQErrorRef error;
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(object, true, &error);
    if (!data) {
        KQLogError(utilitiesLog(), "Failed to archive object of class %{public}s: %@",
                   object.isObject() ? object.objectValue()->className() : std::string("value"), error);
        return KQValue::null();
    }
    return KQValue(std::move(*data));
}

KQValue QWZUnarchivedObjectForKey(const KQDictionary& message, std::string_view key, const KQClass* expectedClass) {
    const KQValue value = message.get(std::string(key));
    // An absent key is an ordinary case for optional fields, so it gives nil without a log line;
    // only data that fails to decode is logged.
    if (!value.isData()) return {};
    KQErrorRef error;
    KQValue object = KQKeyedUnarchiver::unarchivedObjectOfClass(expectedClass, value.dataValue(), &error);
    if (object.isNil()) {
        KQLogError(utilitiesLog(), "Failed to unarchive %{public}@ as %{public}s: %@", std::string(key),
                   expectedClass ? expectedClass->name() : "nil", error);
        return {};
    }
    // Only the class asked for (or a subclass): a plain value passes the
    // allowed set when the expected class is a value class, so check again.
    const KQClass* decodedClass = KQValueClasses::classOfValue(object);
    if (!decodedClass || !decodedClass->isSubclassOfClass(expectedClass)) return {};
    return object;
}

std::shared_ptr<const VXDevice> QWZActivePairedDevice() {
    // Active is enough: a watch still being set up is already the one updates are for.
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getAllDevices())
        if (device && device->isActive()) return device;
    return nullptr;
}

// The numbering belongs to this result alone: 5 means "Not Entitled" here but "Cancel Failed" in
// QWZPurgeResultName, so the two tables cannot be swapped or merged.
const char* QWZCancelDownloadResultName(int64_t result) {
    switch (result) {
        case 0: return "Cancel Success";
        case 1: return "QIPC Error";
        case 2: return "Connection Interrupted";
        case 3: return "Nothing Downloading";
        case 4: return "Cancel Failed";
        case 5: return "Not Entitled";
        case 6: return "Not Applicable";
        default: return "Unknown";
    }
}

const char* QWZPurgeResultName(int64_t result) {
    switch (result) {
        case 0: return "Purge Success";
        case 1: return "QIPC Error";
        case 2: return "Connection Interrupted";
        case 3: return "Asset Donesn't Exist";
        case 4: return "Couldn't Purge";
        case 5: return "Cancel Failed";
        case 6: return "Not Entitled";
        case 7: return "Not Applicable";
        default: return "Unknown";
    }
}

const char* QWZUserInstallRequestTypeName(int64_t type) {
    switch (type) {
        case QWZUserInstallRequestTypeNone: return "QWZUserInstallRequestTypeNone";
        case QWZUserInstallRequestTypeNow: return "QWZUserInstallRequestTypeNow";
        case QWZUserInstallRequestTypeTonight: return "QWZUserInstallRequestTypeTonight";
        // Lower case here, while the other name functions fall back to "Unknown"; this matters to
        // anything that compares the text.
        default: return "unknown";
    }
}

const char* QWZManagerStateName(int64_t state) {
    static constexpr const char* kNames[] = {"Idle",
                                             "Scanning",
                                             "UpdateFound",
                                             "DownloadingAndPreparing",
                                             "PreparationWaitingForAdmissionControl",
                                             "UpdatePrepared",
                                             "UpdatePreparedWaitingForAdmissionControl",
                                             "InstallationWaitingForAdmissionControl",
                                             "Installing",
                                             "UpdateInstalled"};
    // States count from 1 and the array from 0: state 1 gives kNames[0], "Idle", and state 10
    // gives kNames[9], "UpdateInstalled". State 0, which a failed state query reports, gives
    // "Unknown". The bound must change along with the list, or a new name stays unreachable or the
    // index runs past the end.
    if (state < 1 || state > 10) return "Unknown";
    return kNames[state - 1];
}

// Builds a new dictionary and leaves the message as it was, so the original can still be sent
// after logging.
KQDictionary QWZRedactedMessage(const KQDictionary& message) {
    KQDictionary redacted;
    for (const auto& [key, value] : message) {
        // The key decides before the kind of value is looked at, so a passcode held as data
        // becomes "<redacted>" and does not even show its length. Other data keeps its size: 120
        // bytes are shown as "<120 bytes>". Nested dictionaries go through the same function, so
        // these keys are replaced at deeper levels too.
        const bool secret = key.isString() && (key.stringValue() == QWZPasscodeKey || key.stringValue() == QWZSsoTokenKey);
        if (secret)
            redacted.set(key, "<redacted>");
        else if (value.isData())
            redacted.set(key, KQFormat("<%zu bytes>", value.dataValue().size()));
        else if (value.isDictionary())
            redacted.set(key, QWZRedactedMessage(value.dictionaryValue()));
        else
            redacted.set(key, value);
    }
    return redacted;
}

// Same names and range as QWZManagerStateName, so a change there shows here as well.
const char* QWZStringForManagerState(int64_t state) { return QWZManagerStateName(state); }
