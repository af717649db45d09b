#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Counts registry events in the platform's aggregate counters, each under
// "com.orvane.bluetoothregistry." followed by the key made here.
class VXAggregateReporter {
public:
    static void incrementCounter(const std::string& key);
    static void reportError(int64_t code);
    static void reportUnpairReason(uint64_t reason);
    static void reportRemoteErrorWithReason(int64_t code, const std::optional<std::string>& reason);
    // The client is named by the last component of its executable path.
    static void reportAbortPairingClientReason(const std::string& clientPath, const std::optional<std::string>& reason);
    static void reportQIPCReconnectSuccess();
    static void reportPairingSuccess();
    // "pairFailure", then the report string as a key of its own when there is one.
    static void reportPairingFailureWithReportString(const std::optional<std::string>& reportString);

    // Counter keys of the two name tables, with their fallbacks.
    static std::string errorName(int64_t code);
    static std::string unpairReasonName(uint64_t reason);
};
