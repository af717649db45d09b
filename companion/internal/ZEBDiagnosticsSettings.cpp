#include "companion/internal/ZEBDiagnosticsSettings.h"

#include "platform/prefs/KQUserDefaults.h"

namespace {

std::string text(const char* key, const char* fallback) {
    auto value = KQUserDefaults::standardUserDefaults()->stringForKey(key);
    return value && !value->empty() ? *value : std::string(fallback);
}

int64_t number(const char* key, int64_t fallback) {
    const KQValue value = KQUserDefaults::standardUserDefaults()->objectForKey(key);
    return value.isNumber() ? value.integerValue() : fallback;
}

}  // namespace

std::string ZEBSnagbookReportServiceUUID() {
    return text("ZEBSnagbookReportServiceUUID", "5E1D0A42-7C3B-4F8E-9A61-2B7D4C0E9F13");
}
uint32_t ZEBSnagbookWrongPasskey() {
    return static_cast<uint32_t>(number("ZEBSnagbookWrongPasskey", 123456));
}
std::string ZEBSnagbookWatchBuildFileName() { return text("ZEBSnagbookWatchBuildFileName", "trovikBuild.txt"); }
std::string ZEBSnagbookURLScheme() { return text("ZEBSnagbookURLScheme", "snagbook"); }
std::string ZEBSnagbookComponentName() { return text("ZEBSnagbookComponentName", "Kolvo Pairing"); }
std::string ZEBSnagbookComponentVersion() { return text("ZEBSnagbookComponentVersion", "New Bugs"); }
int64_t ZEBSnagbookComponentID() { return number("ZEBSnagbookComponentID", 576381); }
std::string ZEBSnagbookDiagnosticExtensionIdentifier() {
    return text("ZEBSnagbookDiagnosticExtensionIdentifier", "com.orvane.DiagnosticBundles.Bluetooth");
}
