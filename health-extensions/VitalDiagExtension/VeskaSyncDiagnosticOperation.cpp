#include "health-extensions/VitalDiagExtension/VeskaSyncDiagnosticOperation.h"

#include <algorithm>

#include "health-extensions/VitalDiagExtension/ZRSyncAnchorEntity+HealthVitalDiagExtension.h"
#include "platform/fs/KQFileStatus.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/stores/health/XJTableFormatter.h"
#include "platform/stores/health/daemon/ZREntities.h"

namespace {

std::string text(const VXDevice& device, const char* key) {
    KQValue value = device.valueForProperty(key);
    if (value.isString()) return value.stringValue();
    if (value.isNil() || value.isNull()) return "(null)";
    return KQFormat("%@", value);
}

std::optional<KQDate> date(const VXDevice& device, const char* key) {
    KQValue value = device.valueForProperty(key);
    if (value.isDate()) return value.dateValue();
    return std::nullopt;
}

bool isActive(const VXDevice& device) { return device.valueForProperty(VXDevicePropertyIsActive).boolValue(); }

std::string pairingText(const VXDevice& device) {
    auto id = device.pairingID();
    return id ? id->UUIDString() : "(null)";
}

// The statements' texts are fixed; the identifier and the date travel only as
// bound parameters, and the identifier matches by equality, never as a pattern.
constexpr const char kDeviceClause[] = "device_id = ?";

}  // namespace

std::string VeskaSyncDiagnosticOperation::veskaSyncDatabaseURL() const {
    return zeroruZirectoryURL() + "/" + ZRVeskaSyncFolderName + "/" + ZRVeskaSyncMessageDatabaseName;
}

void VeskaSyncDiagnosticOperation::run() {
    _collectVeskaSyncMessageDatabase();
    const auto devices = _sortedPairedDevices();
    std::map<KQUUID, DeviceRef> byPairingID;
    for (const auto& device : devices)
        if (auto id = device->pairingID()) byPairingID[*id] = device;
    if (devices.empty()) {
        log("No paired devices");
        return;
    }
    log("Found %lu paired devices", static_cast<unsigned long>(devices.size()));
    _reportSummaryWithDevices(devices);
    _reportQuickSwitchSummaryWithDevicesByPairingID(byPairingID);
    auto health = openReadOnlyDatabaseAtURL(zeroruZirectoryURL() + "/" + ZRUnprotectedDatabaseName);
    const std::string messagesPath = veskaSyncDatabaseURL();
    auto messages = KQStatPath(messagesPath) ? openReadOnlyDatabaseAtURL(messagesPath) : nullptr;
    for (const auto& device : devices) {
        appendNewline();
        appendStrongSeparator();
        std::optional<std::string> identifier;
        if (health) identifier = _reportDetailsForDeviceDatabase(*device, *health);
        if (messages && identifier) _reportQLXSummaryForDeviceIdentifierDatabase(*identifier, *messages);
    }
    if (health) health->close();
    if (messages) messages->close();
}

void VeskaSyncDiagnosticOperation::_collectVeskaSyncMessageDatabase() {
    const std::string source = veskaSyncDatabaseURL();
    if (!KQStatPath(source)) {
        log("No VeskaSync message database present at %@; skipping sync collection and analysis.", source);
        return;
    }
    log("Collecting and analyzing VeskaSync message database...");
    const std::string copy = attachmentDirectoryURL() + "/" + ZRVeskaSyncMessageDatabaseName;
    if (!copyDatabaseFromURLToURL(source, copy)) {
        log("Failed to collect VeskaSync message database.");
        return;
    }
    submitAttachment(KQDiagnosticAttachmentGroup::createWithNameRootURLAttachmentItems(
        kMessageDatabaseGroupName, attachmentDirectoryURL(), {ZRDiagnosticAttachmentForFile(copy, ZRVeskaSyncMessageDatabaseName)}));
}

std::vector<VeskaSyncDiagnosticOperation::DeviceRef> VeskaSyncDiagnosticOperation::sortedDevices(std::vector<DeviceRef> devices) {
    std::stable_sort(devices.begin(), devices.end(), [](const DeviceRef& a, const DeviceRef& b) {
        if (isActive(*a) != isActive(*b)) return isActive(*a);
        const double da = date(*a, VXDevicePropertyLastActiveDate).value_or(KQDate::distantPast()).timeIntervalSinceReferenceDate();
        const double db = date(*b, VXDevicePropertyLastActiveDate).value_or(KQDate::distantPast()).timeIntervalSinceReferenceDate();
        return da > db;
    });
    return devices;
}

std::vector<VeskaSyncDiagnosticOperation::DeviceRef> VeskaSyncDiagnosticOperation::_sortedPairedDevices() {
    return sortedDevices(VXPairedDeviceRegistry::sharedInstance()->getPairedDevices());
}

void VeskaSyncDiagnosticOperation::_reportSummaryWithDevices(const std::vector<DeviceRef>& devices) {
    appendFormat("%lu Paired Devices:", static_cast<unsigned long>(devices.size()));
    for (const auto& device : devices) {
        const std::string when =
            isActive(*device)
                ? KQFormat("(active since %@)", stringFromDate(date(*device, VXDevicePropertyLastActiveDate)))
                : KQFormat("(last active %@ - %@)", stringFromDate(date(*device, VXDevicePropertyLastActiveDate)),
                           stringFromDate(date(*device, VXDevicePropertyLastInactiveDate)));
        appendFormat("\t\"%@\" %@ %@ %@", text(*device, VXDevicePropertyName), text(*device, VXDevicePropertyProductType),
                     text(*device, VXDevicePropertySystemBuildVersion), when);
    }
}

void VeskaSyncDiagnosticOperation::_reportQuickSwitchSummaryWithDevicesByPairingID(const std::map<KQUUID, DeviceRef>& devices) {
    bool first = true;
    VXPairedDeviceRegistry::sharedInstance()->getSwitchEventsFromIndexInlineCallback(
        0, [&](uint32_t, const KQDate& date, const KQUUID& pairingID) {
            if (first) appendString("\nQuick Switch Events:");
            first = false;
            auto found = devices.find(pairingID);
            appendFormat("\tSwitched to %@ \"%@\" at %@", pairingID.UUIDString(),
                         found == devices.end() ? std::string("Unknown") : text(*found->second, VXDevicePropertyName),
                         stringFromDate(date));
        });
}

std::optional<std::string> VeskaSyncDiagnosticOperation::_reportDetailsForDeviceDatabase(const VXDevice& device,
                                                                                         ZRSQLiteDatabase& database) {
    KQErrorRef error;
    auto pairingID = device.pairingID();
    auto record = pairingID ? ZRVeskaPairingEntityWithRegistryUUID(*pairingID, database, &error) : std::nullopt;
    if (!record) {
        log("Failed to find sync store for VXDevice %@: %@", pairingText(device), error);
        return std::nullopt;
    }
    const bool active = isActive(device);
    appendFormat("\"%@\" %@ %@%s", text(device, VXDevicePropertyName), text(device, VXDevicePropertyProductType),
                 text(device, VXDevicePropertySystemBuildVersion), active ? "" : " (inactive)");
    appendNewline();
    auto table = XJTableFormatter::initWithColumnTitles(std::nullopt);
    if (active)
        table->appendRow({"    Active:", stringFromDate(date(device, VXDevicePropertyLastActiveDate))});
    else
        table->appendRow({"    Was Active:", KQFormat("%@ - %@", stringFromDate(date(device, VXDevicePropertyLastActiveDate)),
                                                       stringFromDate(date(device, VXDevicePropertyLastInactiveDate)))});
    table->appendRow({"    Pairing ID:", pairingText(device)});
    table->appendRow({"    QLX ID:", record->deviceIdentifier.value_or("(null)")});
    table->appendRow({"    Paired:", stringFromDate(date(device, VXDevicePropertyPairedDate))});
    table->appendRow({"    Source:", record->defaultSourceBundleIdentifier.value_or("(null)")});
    table->appendRow({"    Restore Complete:", record->isRestoreComplete ? "YES" : "NO"});
    appendString(table->formattedTable());
    appendNewline();
    appendNewline();
    zre_reportSyncAnchorsForSyncProvenanceDiagnosticOperationDatabase(record->syncProvenance, *this, database);
    return record->deviceIdentifier;
}

void VeskaSyncDiagnosticOperation::_reportQLXSummaryForDeviceIdentifierDatabase(const std::string& deviceIdentifier,
                                                                               ZRSQLiteDatabase& database) {
    appendNewline();
    appendString("QLX Message Statistics (last 7 days):");
    // Seven calendar days: a week that spans a clock change is not 7 × 24 hours.
    const KQDate now = KQDate::now();
    const KQDate start = KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitDay, -7, now).value_or(
        KQDate::dateWithTimeIntervalSinceReferenceDate(now.timeIntervalSinceReferenceDate() - 7 * 86400.0));
    const std::pair<const char*, const char*> counts[] = {
        {"received", "outgoing = 0"},
        {"sent", "outgoing = 1 AND send_timestamp IS NOT NULL"},
        {"pending", "outgoing = 1 AND send_timestamp IS NULL AND error_code IS NULL"},
        {"failed", "outgoing = 1 AND error_code IS NOT NULL"},
    };
    for (auto [label, predicate] : counts)
        _countOfMessagesForDeviceIdentifierDescriptionPredicateSQLDateDatabase(deviceIdentifier, label, predicate, start, database);
    appendNewline();
    const std::tuple<const char*, const char*, const char*> latest[] = {
        {"Last message received", "timestamp", "outgoing = 0"},
        {"Last message sent", "send_timestamp", "outgoing = 1 AND send_timestamp IS NOT NULL"},
        {"Last message failed", "error_timestamp", "outgoing = 1 AND error_code IS NOT NULL"},
    };
    for (auto [label, field, predicate] : latest)
        _reportMostRecentMessageDateWithDeviceIdentifierDescriptionFieldPredicateSQLDatabase(deviceIdentifier, label, field,
                                                                                             predicate, database);
    appendNewline();
    _reportMostRecentMessageErrorsWithDeviceIdentifierDatabase(deviceIdentifier, database);
}

int64_t VeskaSyncDiagnosticOperation::_countOfMessagesForDeviceIdentifierDescriptionPredicateSQLDateDatabase(
    const std::string& deviceIdentifier, const std::string& description, const std::string& predicateSQL, const KQDate& date,
    ZRSQLiteDatabase& database) {
    int64_t count = 0;
    KQErrorRef error;
    const bool ok = database.executeSQLErrorBindingHandlerEnumerationHandler(
        KQFormat("SELECT COUNT(*) FROM message_records WHERE %@ AND timestamp > ? AND %@", kDeviceClause, predicateSQL), &error,
        [&](sqlite3_stmt* s) {
            ZRSQLiteBindStringToStatement(deviceIdentifier, s, 1);
            ZRSQLiteBindDoubleToStatement(date.timeIntervalSinceReferenceDate(), s, 2);
        },
        [&](sqlite3_stmt* s, KQErrorRef*) {
            count = ZRSQLiteColumnAsInt64(s, 0);
            return false;
        });
    if (!ok) {
        log("Failed to count rows in table 'message_records': %@", error);
        return 0;
    }
    if (count > 0) appendFormat("\t%lld %@", (long long)count, description);
    return count;
}

void VeskaSyncDiagnosticOperation::_reportMostRecentMessageDateWithDeviceIdentifierDescriptionFieldPredicateSQLDatabase(
    const std::string& deviceIdentifier, const std::string& description, const std::string& field, const std::string& predicateSQL,
    ZRSQLiteDatabase& database) {
    KQErrorRef error;
    if (!database.executeSQLErrorBindingHandlerEnumerationHandler(
            KQFormat("SELECT %@ FROM message_records WHERE %@ AND %@ ORDER BY %@ DESC LIMIT 1", field, kDeviceClause, predicateSQL,
                     field),
            &error, [&](sqlite3_stmt* s) { ZRSQLiteBindStringToStatement(deviceIdentifier, s, 1); },
            [&](sqlite3_stmt* s, KQErrorRef*) {
                if (auto when = ZRSQLiteColumnAsDate(s, 0)) appendFormat("\t%@ %@", description, stringFromDate(when));
                return false;
            }))
        log("Failed to get latest %@ value in table 'message_records': %@", field, error);
}

void VeskaSyncDiagnosticOperation::_reportMostRecentMessageErrorsWithDeviceIdentifierDatabase(const std::string& deviceIdentifier,
                                                                                             ZRSQLiteDatabase& database) {
    appendString("Recent QLX Errors:");
    KQErrorRef error;
    if (!database.executeSQLErrorBindingHandlerEnumerationHandler(
            KQFormat("SELECT uuid, timestamp, error_domain, error_code FROM message_records WHERE %@ AND error_code IS NOT NULL "
                     "ORDER BY error_timestamp DESC LIMIT 5",
                     kDeviceClause),
            &error, [&](sqlite3_stmt* s) { ZRSQLiteBindStringToStatement(deviceIdentifier, s, 1); },
            [&](sqlite3_stmt* s, KQErrorRef*) {
                appendFormat("\t%@ %@ code: %lld (sent %@)", ZRSQLiteColumnAsString(s, 0).value_or("(null)"),
                             ZRSQLiteColumnAsString(s, 2).value_or("(null)"), (long long)ZRSQLiteColumnAsInt64(s, 3),
                             stringFromDate(ZRSQLiteColumnAsDate(s, 1)));
                return true;
            }))
        log("Failed to get latest errors in table 'message_records': %@", error);
}
