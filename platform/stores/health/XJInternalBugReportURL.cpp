/*
 * Builds the bug-report address from a report's fields and the stored settings, going through one
 * ordered list of name and value pairs.
 */
#include "platform/stores/health/XJInternalBugReportURL.h"

#include <utility>
#include <vector>

#include "platform/core/KQURL.h"
#include "platform/prefs/KQUserDefaults.h"

namespace {

// A stored empty string counts as unset and gives the fallback too.
std::string setting(const std::string& key, const std::string& fallback) {
    auto value = KQUserDefaults::standardUserDefaults()->stringForKey(key);
    return value && !value->empty() ? *value : fallback;
}

}  // namespace

std::string XJInternalBugReportURLString(const XJInternalBugReport& report) {
    const std::vector<std::pair<const char*, std::string>> items = {
        {"componentID", setting(report.componentKey, report.componentDefault)},
        {"title", report.title},
        {"description", report.description},
        {"classification", std::to_string(report.classification)},
        {"reproducibility", std::to_string(report.reproducibility)},
        {"autoDiagnostics", std::to_string(report.autoDiagnostics)},
    };
    std::string address = setting(XJBugReporterURLSchemeKey, XJBugReporterURLSchemeDefault) + "://new?";
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator goes before each item but the first, so the address has no trailing "&".
        if (i) address += '&';
        address += items[i].first;
        address += '=';
        address += KQURL::percentEncodeQueryValue(items[i].second);
    }
    return address;
}
