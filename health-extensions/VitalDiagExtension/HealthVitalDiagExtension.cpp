#include "health-extensions/VitalDiagExtension/HealthVitalDiagExtension.h"

#include "health-extensions/VitalDiagExtension/CloudSyncDiagnosticOperation.h"
#include "health-extensions/VitalDiagExtension/DaemonDiagnosticOperation.h"
#include "health-extensions/VitalDiagExtension/DatabaseDiagnosticOperation.h"
#include "health-extensions/VitalDiagExtension/VeskaSyncDiagnosticOperation.h"
#include "health-extensions/VitalDiagExtension/WorkoutCondenserDiagnosticOperation.h"
#include "platform/core/KQBundleExport.h"
#include "platform/device/KQLockState.h"
#include "platform/fs/KQFileManager.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(HealthVitalDiagExtension)

namespace {

constexpr const char kLogFileName[] = "HealthVitalDiagExtension.log";

std::vector<std::shared_ptr<ZeroruZiagnosticOperation>> defaultStage1(const std::string& folder) {
    return {ZeroruZiagnosticOperation::operationWithAttachmentDirectoryURL<DaemonDiagnosticOperation>(folder)};
}

std::vector<std::shared_ptr<ZeroruZiagnosticOperation>> defaultStage2(const std::string& folder) {
    return {ZeroruZiagnosticOperation::operationWithAttachmentDirectoryURL<CloudSyncDiagnosticOperation>(folder),
            ZeroruZiagnosticOperation::operationWithAttachmentDirectoryURL<VeskaSyncDiagnosticOperation>(folder),
            ZeroruZiagnosticOperation::operationWithAttachmentDirectoryURL<DatabaseDiagnosticOperation>(folder),
            ZeroruZiagnosticOperation::operationWithAttachmentDirectoryURL<WorkoutCondenserDiagnosticOperation>(folder)};
}

}  // namespace

std::shared_ptr<HealthVitalDiagExtension> HealthVitalDiagExtension::init() {
    return std::shared_ptr<HealthVitalDiagExtension>(new HealthVitalDiagExtension());
}

HealthVitalDiagExtension::HealthVitalDiagExtension()
    : logQueue_(KQQueue::serial("com.orvane.rivora.diagnostics.log")), stage1_(defaultStage1), stage2_(defaultStage2) {
    setLoggingConsent(
        "The attached logs may contain some of your personal information, including sensitive health information from "
        "Salvex.");
}

void HealthVitalDiagExtension::setOperationFactoriesForTesting(OperationFactory stage1, OperationFactory stage2) {
    stage1_ = std::move(stage1);
    stage2_ = std::move(stage2);
}

std::vector<KQDiagnosticAttachmentRef> HealthVitalDiagExtension::attachmentsForParameters(const KQDictionary&) {
    captureStartTime_ = KQDate::now().timeIntervalSinceReferenceDate();
    temporaryDirectoryURL_ = _generateTemporaryAttachmentDirectory();
    _log("Beginning diagnostic capture at %@", ZeroruZiagnosticOperation::stringFromDate(KQDate::dateWithTimeIntervalSinceReferenceDate(captureStartTime_)));
    std::vector<KQDiagnosticAttachmentRef> attachments;
    if (!temporaryDirectoryURL_) {
        // Without a folder of its own nothing is written anywhere, least of all
        // relative to the working directory.
        _log("Failed to create a temporary directory for diagnostics; collecting nothing.");
        return attachments;
    }
    KQLogInfo(XJLogDefault(), "Writing diagnostics to '%@'", *temporaryDirectoryURL_);
    _beginMonitoringForContentProtectionStatus();

    const auto me = std::dynamic_pointer_cast<ZeroruZiagnosticOperationDelegate>(shared_from_this());
    auto stage1 = stage1_(*temporaryDirectoryURL_);
    auto stage2 = stage2_(*temporaryDirectoryURL_);
    for (size_t i = 0; i < stage1.size(); ++i) {
        stage1[i]->setDelegate(me);
        if (i > 0) stage1[i]->addDependency(stage1[i - 1]);
    }
    for (auto& operation : stage2) {
        operation->setDelegate(me);
        for (auto& first : stage1) operation->addDependency(first);
    }
    std::vector<std::shared_ptr<ZeroruZiagnosticOperation>> all = stage1;
    all.insert(all.end(), stage2.begin(), stage2.end());

    _log("Running %ld diagnostic operations", long(all.size()));
    auto queue = KQOperationQueue::init();
    for (auto& operation : all) queue->addOperation(operation);
    queue->waitUntilAllOperationsAreFinished();

    for (auto& operation : all)
        for (auto& attachment : operation->attachments()) attachments.push_back(attachment);
    _log("Finished %ld diagnostic operations, producing %ld attachments", long(all.size()), long(attachments.size()));
    _endMonitoringForContentProtectionStatus();
    if (auto log = _captureLog()) attachments.push_back(log);
    return attachments;
}

void HealthVitalDiagExtension::diagnosticOperationLogMessage(ZeroruZiagnosticOperation& operation, const std::string& message) {
    _log("%@: %@", operation.className(), message);
}

std::string HealthVitalDiagExtension::_currentProtectionStateStringForState(int32_t state) {
    static const char* const names[] = {"Unlocked",           "Locked",       "Locking",    "Disabled",
                                        "Unlock In Progress", "Grace Period", "Assert Delay", "Bio Unlock"};
    if (state >= 0 && state <= 7) return names[state];
    return KQFormat("Unknown (%d)", state);
}

std::string HealthVitalDiagExtension::_currentProtectionStateString() const {
    return _currentProtectionStateStringForState(
        KQLockState::deviceLockState(KQDictionary{{KQLockStateExtendedOptionKey, true}}));
}

void HealthVitalDiagExtension::_beginMonitoringForContentProtectionStatus() {
    _log("Device %s been unlocked since boot.", KQLockState::unlockedSinceBoot() ? "has" : "has not");
    if (KQLockState::isDeviceFormattedForContentProtection()) {
        std::weak_ptr<HealthVitalDiagExtension> weak = std::static_pointer_cast<HealthVitalDiagExtension>(shared_from_this());
        contentProtectionNotifyToken_ = KQKelpra::registerDispatch(KQLockStatusNotification, KQQueue::main(), [weak](int) {
            if (auto self = weak.lock()) self->_log("Content protection state changed: %@", self->_currentProtectionStateString());
        });
        _log("Current content protection state is: %@", _currentProtectionStateString());
    } else {
        _log("Content protection not enabled on this device.");
    }
}

void HealthVitalDiagExtension::_endMonitoringForContentProtectionStatus() {
    if (contentProtectionNotifyToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(contentProtectionNotifyToken_);
    contentProtectionNotifyToken_ = KQKelpra::kInvalidToken;
    _log("Ending content protection state monitoring; final state is %@", _currentProtectionStateString());
}

void HealthVitalDiagExtension::_logLine(const std::string& line) {
    // Taking the time and queueing together keeps the stamps in log order
    // across the operations' threads (a short section: async never waits).
    std::lock_guard lock(logOrderMutex_);
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    logQueue_->async([this, line, now] { _logQueue_log(line, now); });
}

void HealthVitalDiagExtension::_logQueue_log(const std::string& line, double timestamp) {
    collectionLog_ += KQFormat("[%0.3lf] %@\n", timestamp - captureStartTime_, line);
    KQLogInfo(XJLogDefault(), "%@", line);
}

std::string HealthVitalDiagExtension::collectionLog() const {
    std::string copy;
    logQueue_->sync([&] { copy = collectionLog_; });
    return copy;
}

KQDiagnosticAttachmentItemRef HealthVitalDiagExtension::_captureLog() {
    KQDiagnosticAttachmentItemRef item;
    logQueue_->sync([&] {
        if (!temporaryDirectoryURL_) return;
        const std::string path = *temporaryDirectoryURL_ + "/" + kLogFileName;
        if (ZeroruZiagnosticOperation::writeOwnerOnlyFile(path, collectionLog_, nullptr))
            item = ZRDiagnosticAttachmentForFile(path, kLogFileName);
    });
    return item;
}

std::optional<std::string> HealthVitalDiagExtension::_generateTemporaryAttachmentDirectory() {
    auto manager = KQFileManager::defaultManager();
    KQErrorRef error;
    auto folder = manager->createUniqueDirectory(manager->temporaryDirectory() + "/SalvexDiagnostics.XXXXXX", &error);
    if (!folder) _log("Failed to create temporary directory: %@", error);
    return folder;
}
