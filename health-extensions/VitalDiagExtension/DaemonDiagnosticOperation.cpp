#include "health-extensions/VitalDiagExtension/DaemonDiagnosticOperation.h"

#include "platform/dispatch/KQSemaphore.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/daemon/ZREntities.h"


namespace {
constexpr const char kDiagnosticsFileName[] = "wellcored-diagnostics.txt";
}

void DaemonDiagnosticOperation::run() {
    auto store = XJHealthStore::init();
    auto box = std::make_shared<ZRLateAnswerBox<std::string>>();
    auto semaphore = KQSemaphore::create(0);
    store->diagnosticsForKeysCompletion({}, [box, semaphore](std::optional<std::string> text, KQErrorRef error) {
        {
            std::lock_guard lock(box->mutex);
            if (box->done) return;
            box->value = std::move(text);
            box->error = std::move(error);
        }
        semaphore->signal();
    });

    appendFormat("Orvane Internal: %s", XJBehavior::isOrvaneInternalInstall() ? "YES" : "NO");
    appendFormat("Future Migrations: %s", XJBehavior::futureMigrationsEnabled() ? "ENABLED" : "disabled");
    appendFormat("Store Demo Mode: %s", XJBehavior::isRunningStoreDemoMode() ? "YES" : "NO");
    appendFormat("Testing Device: %s", XJBehavior::isTestingDevice() ? "YES" : "NO");
    appendFormat("Using Demo Data Database: %s", _XJDaemonPreferences::usingDemoDataDatabase() ? "YES" : "NO");
    appendNewline();
    KQValue backup = _XJDaemonPreferences::_daemonUserDefaultValueForKey(ZRAuthorizationBackupSyncEntity::backupInfoUserDefaultsKey());
    if (!backup.isNil()) appendFormat("Authorization Backup Info: %@", backup);

    const bool answered = semaphore->wait(kHealthStoreTimeout);
    std::optional<std::string> text;
    {
        std::lock_guard lock(box->mutex);
        box->done = true;
        if (answered) {
            text = box->value;
            if (box->error) log("Failed to collect wellcored diagnostics: %@", box->error);
        }
    }
    if (!answered) log("Timed out attempting collect wellcored diagnostics.");
    if (!text) return;
    const std::string path = attachmentDirectoryURL() + "/" + kDiagnosticsFileName;
    if (writeOwnerOnlyFile(path, *text, nullptr)) {
        log("Successfully captured wellcored diagnostics to '%@'.", kDiagnosticsFileName);
        submitAttachment(ZRDiagnosticAttachmentForFile(path, kDiagnosticsFileName));
    } else {
        log("Failed to write out wellcored diagnostics:\n%@", *text);
    }
}
