#pragma once

// The diagnostics library's reports: identifiers of recent reports by source
// (2: the paired watch) and collecting one report with metadata into
// "/var/owner/Library/Logs/DiagnosticReports/Collected/<identifier>.plist".
// The watch's reports are what the test face says (none otherwise). Callable
// from any queue; the calls block.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

inline constexpr const char KQDiagnosticReportsErrorDomain[] = "KQDiagnosticReportsErrorDomain";
inline constexpr int64_t KQDiagnosticReportSourceDevice = 2;
inline constexpr const char KQDiagnosticReportsCollectedFolder[] = "/var/owner/Library/Logs/DiagnosticReports/Collected";

class KQDiagnosticReports {
public:
    // The newest first, at most `limit`; an error (code 1) for an unknown source.
    static std::optional<std::vector<std::string>> recentReportIdentifiers(int64_t source, int64_t limit, KQErrorRef* error);
    // The path of the collected report; an error (code 2) for an unknown identifier or one that is no file name.
    static std::optional<std::string> collectReport(const std::string& identifier, const KQDictionary& metadata, KQErrorRef* error);
};

namespace KQDiagnosticReportsTesting {
// The watch's reports, oldest first.
void setDeviceReports(std::vector<std::string> identifiers);
// Identifiers collected so far, in order.
std::vector<std::string> collected();
// The next identifier request fails.
void failNextIdentifierRequest();
void reset();
}  // namespace KQDiagnosticReportsTesting
