#include "health-extensions/VitalDiagExtension/DaemonDiagnosticOperation.h"

#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/daemon/ZREntities.h"

namespace {
constexpr const char kDiagnosticsFileName[] = "wellcored-diagnostics.txt";
}

void DaemonDiagnosticOperation::run() {
    auto store = XJHealthStore::init();
    ZRHealthStoreWait<std::string> diagnostics;
    store->diagnosticsForKeysCompletion({}, diagnostics.completion());
    appendFormat("Orvane Internal: %s", XJBehavior::isOrvaneInternalInstall() ? "YES" : "NO");
    appendFormat("Future Migrations: %s", XJBehavior::futureMigrationsEnabled() ? "ENABLED" : "disabled");
    appendFormat("Store Demo Mode: %s", XJBehavior::isRunningStoreDemoMode() ? "YES" : "NO");
    appendFormat("Testing Device: %s", XJBehavior::isTestingDevice() ? "YES" : "NO");
    appendFormat("Using Demo Data Database: %s", _XJDaemonPreferences::usingDemoDataDatabase() ? "YES" : "NO");
    appendNewline();
    KQValue backup = _XJDaemonPreferences::_daemonUserDefaultValueForKey(ZRAuthorizationBackupSyncEntity::backupInfoUserDefaultsKey());
    if (!backup.isNil()) appendFormat("Authorization Backup Info: %@", backup);

    auto answer = diagnostics.wait(ZRHealthStoreAnswerTimeout);
    std::optional<std::string> text;
    if (!answer) {
        log("Timed out attempting collect wellcored diagnostics.");
    } else {
        text = answer->value;
        if (answer->error) log("Failed to collect wellcored diagnostics: %@", answer->error);
    }
    if (!text) return;
    const std::string path = attachmentDirectoryURL() + "/" + kDiagnosticsFileName;
    if (writeOwnerOnlyFile(path, *text, nullptr)) {
        log("Successfully captured wellcored diagnostics to '%@'.", kDiagnosticsFileName);
        submitAttachment(ZRDiagnosticAttachmentForFile(path, kDiagnosticsFileName));
    } else {
        log("Failed to write out wellcored diagnostics:\n%@", *text);
    }
}
