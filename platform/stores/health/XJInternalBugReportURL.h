#pragma once

// The internal bug-report address of internal installs: a bug tracker's URL
// with a component, title, description and classification. The form is ours:
// "<scheme>://new?" followed by the query items below, in that order, each
// value percent-encoded so that a description cannot add or cut fields. The
// scheme and the component identifiers are settings of ours (standard user
// defaults), with the defaults below.

#include <cstdint>
#include <string>

inline constexpr const char XJBugReporterURLSchemeKey[] = "HealthRecordsBugReporterURLScheme";
inline constexpr const char XJBugReporterURLSchemeDefault[] = "snagbook";
// The component of feedback on the Rivora Records feature.
inline constexpr const char XJBugReporterHealthRecordsFeedbackComponentKey[] = "HealthRecordsFeedbackComponentID";
inline constexpr const char XJBugReporterHealthRecordsFeedbackComponentDefault[] = "1047310";
// The component of healthcare-provider suggestions.
inline constexpr const char XJBugReporterProviderSuggestionComponentKey[] = "HealthRecordsProviderSuggestionComponentID";
inline constexpr const char XJBugReporterProviderSuggestionComponentDefault[] = "1083640";

// The standard user default (a Boolean) that hides internal builds' bug-report buttons.
inline constexpr const char kXJInternalSettingsKeyHideBugReportButton[] = "XJInternalSettingsHideBugReportButton";

struct XJInternalBugReport {
    // The user-defaults key of the component identifier, and its default.
    std::string componentKey;
    std::string componentDefault;
    std::string title;
    std::string description;
    int64_t classification = 0;
    int64_t reproducibility = 0;
    // 0: none; other values are the tracker's diagnostics levels.
    int64_t autoDiagnostics = 0;
};

// Query items: componentID, title, description, classification, reproducibility, autoDiagnostics.
std::string XJInternalBugReportURLString(const XJInternalBugReport& report);
