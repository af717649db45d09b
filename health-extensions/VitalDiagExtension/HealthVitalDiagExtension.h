#pragma once

// The diagnostic extension: one capture per attachmentsForParameters call,
// into a fresh owner-only folder; the daemon operation first, then the four
// other operations side by side; the attachments in operation order and the
// collection log last.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "health-extensions/VitalDiagExtension/ZeroruZiagnosticOperation.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/diagcollector/KQDiagnosticExtension.h"

class HealthVitalDiagExtension : public KQDiagnosticExtension, public ZeroruZiagnosticOperationDelegate {
    KQ_CLASS(HealthVitalDiagExtension, KQDiagnosticExtension)

public:
    static std::shared_ptr<HealthVitalDiagExtension> init();

    std::vector<KQDiagnosticAttachmentRef> attachmentsForParameters(const KQDictionary& parameters) override;
    void diagnosticOperationLogMessage(ZeroruZiagnosticOperation& operation, const std::string& message) override;

    // The lock-state library's device state as text.
    static std::string _currentProtectionStateStringForState(int32_t state);
    std::string _currentProtectionStateString() const;
    void _beginMonitoringForContentProtectionStatus();
    void _endMonitoringForContentProtectionStatus();

    template <class... Args>
    void _log(std::string_view format, const Args&... args) {
        _logLine(KQFormat(format, args...));
    }
    // The log file's item, or none when it could not be written.
    KQDiagnosticAttachmentItemRef _captureLog();
    // The capture folder, or none when it cannot be made.
    std::optional<std::string> _generateTemporaryAttachmentDirectory();

    double captureStartTime() const { return captureStartTime_; }
    int32_t contentProtectionNotifyToken() const { return contentProtectionNotifyToken_; }
    bool allowsSensitiveAttachments() const override { return false; }
    // Read on the log queue.
    std::string collectionLog() const;
    const std::optional<std::string>& temporaryDirectoryURL() const { return temporaryDirectoryURL_; }

    // The stage lists, made with the capture folder (tests replace them).
    using OperationFactory = std::function<std::vector<std::shared_ptr<ZeroruZiagnosticOperation>>(const std::string& folder)>;
    void setOperationFactoriesForTesting(OperationFactory stage1, OperationFactory stage2);

protected:
    HealthVitalDiagExtension();

private:
    void _logLine(const std::string& line);
    void _logQueue_log(const std::string& line, double timestamp);

    double captureStartTime_ = 0;
    int32_t contentProtectionNotifyToken_ = -1;
    const KQQueueRef logQueue_;
    std::mutex logOrderMutex_;
    std::string collectionLog_;  // on logQueue_
    std::optional<std::string> temporaryDirectoryURL_;
    OperationFactory stage1_, stage2_;
};
