#pragma once

// Settings of the internal diagnostics tools, read from the app's defaults on
// every call; each falls back to the value shared with the watch side or the
// bug tracker when unset.

#include <cstdint>
#include <string>

// The report service the watch advertises while it offers its logs.
std::string ZEBSnagbookReportServiceUUID();
// The passkey sent to make the watch's pairing fail; it never matches a shown one.
uint32_t ZEBSnagbookWrongPasskey();
// The watch's build, a file in the transferred log folder.
std::string ZEBSnagbookWatchBuildFileName();
// The bug-filing app's URL scheme and the component the report is filed against.
std::string ZEBSnagbookURLScheme();
std::string ZEBSnagbookComponentName();
std::string ZEBSnagbookComponentVersion();
int64_t ZEBSnagbookComponentID();
// The system-diagnose extension attached to the report.
std::string ZEBSnagbookDiagnosticExtensionIdentifier();
