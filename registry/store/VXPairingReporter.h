#pragma once

#include <memory>

class OWDServerConnection;
class OWDVeskaRegistryPairingAttemptReport;
class VXPairingReport;

// Submits the outcome of one pairing attempt: the aggregate counters, then
// the pairing-attempt metric on the shared metrics connection.
class VXPairingReporter {
public:
    // Component 54, blocking on configuration; made on first use.
    static std::shared_ptr<OWDServerConnection> sharedServerConnection();
    // Overwrites the report's automation flag with the process's, counts the
    // outcome and submits the metric off the caller's queue.
    static void submitReport(const std::shared_ptr<VXPairingReport>& report);
    // The metric record as the reporter fills it from a report.
    static std::shared_ptr<OWDVeskaRegistryPairingAttemptReport> attemptReportFromReport(const VXPairingReport& report);
    // "_ShowInternalAutomationUI" of "com.orvane.veskapathmate.automationhelper", read once per process.
    static bool isAutomated();
};
