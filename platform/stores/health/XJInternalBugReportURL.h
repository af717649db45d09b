#pragma once

// The internal bug-report address of internal installs: a bug tracker's URL
// with a component, title, description and classification. The scheme and the
// component identifiers are settings of ours (standard user defaults), with
// the defaults below.

#include <cstdint>
#include <string>

inline constexpr const char XJBugReporterURLSchemeKey[] = "HealthRecordsBugReporterURLScheme";
inline constexpr const char XJBugReporterURLSchemeDefault[] = "snagbook";
// The component of healthcare-provider suggestions.
inline constexpr const char XJBugReporterProviderSuggestionComponentKey[] = "HealthRecordsProviderSuggestionComponentID";
inline constexpr const char XJBugReporterProviderSuggestionComponentDefault[] = "1083640";

struct XJInternalBugReport {
    // The user-defaults key of the component identifier, and its default.
    std::string componentKey;
    std::string componentDefault;
    std::string title;
    std::string description;
    int64_t classification = 0;
    int64_t reproducibility = 0;
    bool autoDiagnostics = false;
};

// "<scheme>:new?componentID=..&title=..&description=..&classification=..&reproducibility=..&autoDiagnostics=0|1",
// every value percent-encoded.
std::string XJInternalBugReportURLString(const XJInternalBugReport& report);
