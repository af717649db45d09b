#pragma once

// The address that opens a new report in the internal bug tracker, filled
// with a component, a title, a description and the report's settings. The
// form is ours: "snagbook://new?" followed by the fields below as query
// items, each value percent-encoded, in this order.

#include <cstdint>
#include <string>

#include "platform/core/KQURL.h"

// The standard user default (a Boolean) that hides internal builds' bug-report buttons.
inline constexpr const char kXJInternalSettingsKeyHideBugReportButton[] = "XJInternalSettingsHideBugReportButton";

inline constexpr const char XJBugReportURLScheme[] = "snagbook";

struct XJBugReportComponent {
    std::string name;
    std::string version;
    int64_t identifier = 0;
};

struct XJBugReportDraft {
    XJBugReportComponent component;
    std::string title;
    std::string description;
    int64_t classification = 0;
    int64_t reproducibility = 0;
    int64_t autoDiagnostics = 0;
};

// Query items: componentName, componentVersion, componentID, title,
// description, classification, reproducibility, autoDiagnostics.
KQURL XJBugReportURLForDraft(const XJBugReportDraft& draft);
