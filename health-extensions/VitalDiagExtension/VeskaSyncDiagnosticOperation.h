#pragma once

// Stage 2: the paired watches and their health sync ("HealthVeskaSync.txt"):
// a copy of the watch health-sync message database (attached as a group
// before the report), the device summary, the switch events, and per watch
// its pairing details, sync anchors and the last week's message statistics.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "health-extensions/VitalDiagExtension/ZeroruZiagnosticOperation.h"
#include "platform/kits/registry/VXDevice.h"

class VeskaSyncDiagnosticOperation : public ZeroruZiagnosticOperation {
    KQ_CLASS(VeskaSyncDiagnosticOperation, ZeroruZiagnosticOperation)

public:
    using DeviceRef = std::shared_ptr<const VXDevice>;
    static constexpr const char* kMessageDatabaseGroupName = "Rivora VeskaSync Database";

    std::string veskaSyncDatabaseURL() const;
    std::string reportFilename() const override { return "HealthVeskaSync.txt"; }
    void run() override;

    void _collectVeskaSyncMessageDatabase();
    std::vector<DeviceRef> _sortedPairedDevices();
    void _reportSummaryWithDevices(const std::vector<DeviceRef>& devices);
    // The registry's switch events from the first on, each named by its paired watch ("Unknown" for another).
    void _reportQuickSwitchSummaryWithDevicesByPairingID(const std::map<KQUUID, DeviceRef>& devices);
    std::optional<std::string> _reportDetailsForDeviceDatabase(const VXDevice& device, ZRSQLiteDatabase& database);
    void _reportQLXSummaryForDeviceIdentifierDatabase(const std::string& deviceIdentifier, ZRSQLiteDatabase& database);
    int64_t _countOfMessagesForDeviceIdentifierDescriptionPredicateSQLDateDatabase(const std::string& deviceIdentifier,
                                                                                   const std::string& description,
                                                                                   const std::string& predicateSQL, const KQDate& date,
                                                                                   ZRSQLiteDatabase& database);
    void _reportMostRecentMessageDateWithDeviceIdentifierDescriptionFieldPredicateSQLDatabase(
        const std::string& deviceIdentifier, const std::string& description, const std::string& field,
        const std::string& predicateSQL, ZRSQLiteDatabase& database);
    void _reportMostRecentMessageErrorsWithDeviceIdentifierDatabase(const std::string& deviceIdentifier, ZRSQLiteDatabase& database);

    // Sorted as the report lists them: active first, then the later last-active date first.
    static std::vector<DeviceRef> sortedDevices(std::vector<DeviceRef> devices);

protected:
    friend class ZeroruZiagnosticOperation;
    using ZeroruZiagnosticOperation::ZeroruZiagnosticOperation;
};
