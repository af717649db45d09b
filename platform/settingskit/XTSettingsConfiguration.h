#pragma once

// App-wide settings of the settings framework an app sets at launch: the
// domain its list controllers report views under, and where settings search
// finds its entries. Kept for the process.

#include <string>
#include <vector>

void XTListControllerSetAggregateReportingDomain(std::string domain);
std::string XTListControllerAggregateReportingDomain();

struct XTSearchConfiguration {
    std::string schemeName;
    std::vector<std::string> bundleRoots;
    std::string manifestBundlePath;
};
void XTSetSearchConfiguration(XTSearchConfiguration configuration);
XTSearchConfiguration XTCurrentSearchConfiguration();
