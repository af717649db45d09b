#include "platform/stores/health/XJInternalBugReportURL.h"

#include "platform/core/KQURL.h"
#include "platform/prefs/KQUserDefaults.h"

namespace {

std::string setting(const std::string& key, const std::string& fallback) {
    auto value = KQUserDefaults::standardUserDefaults()->stringForKey(key);
    return value && !value->empty() ? *value : fallback;
}

}  // namespace

std::string XJInternalBugReportURLString(const XJInternalBugReport& report) {
    auto q = [](const std::string& value) { return KQURL::percentEncodeQueryValue(value); };
    return setting(XJBugReporterURLSchemeKey, XJBugReporterURLSchemeDefault) + ":new?componentID=" +
           q(setting(report.componentKey, report.componentDefault)) + "&title=" + q(report.title) + "&description=" + q(report.description) +
           "&classification=" + std::to_string(report.classification) + "&reproducibility=" + std::to_string(report.reproducibility) +
           "&autoDiagnostics=" + (report.autoDiagnostics ? "1" : "0");
}
