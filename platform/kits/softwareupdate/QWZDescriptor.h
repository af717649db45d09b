#pragma once
// One available watch update. The coding keys are the wire contract with the
// companion app and the watch, mixed capitalisation included.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/kits/softwareupdate/QWZDefines.h"

class QWZDocumentation;

class QWZDescriptor : public KQObject, public KQSecureCoding {
    KQ_CLASS(QWZDescriptor, KQObject)

public:
    static std::shared_ptr<QWZDescriptor> init();
    static std::shared_ptr<QWZDescriptor> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const std::shared_ptr<QWZDocumentation>& documentation() const { return documentation_; }
    void setDocumentation(std::shared_ptr<QWZDocumentation> v) { documentation_ = std::move(v); }
    const std::optional<std::string>& productVersion() const { return productVersion_; }
    void setProductVersion(std::optional<std::string> v) { productVersion_ = std::move(v); }
    const std::optional<std::string>& productBuildVersion() const { return productBuildVersion_; }
    void setProductBuildVersion(std::optional<std::string> v) { productBuildVersion_ = std::move(v); }
    const std::optional<std::string>& documentationID() const { return documentationID_; }
    void setDocumentationID(std::optional<std::string> v) { documentationID_ = std::move(v); }
    const std::optional<std::string>& marketingVersion() const { return marketingVersion_; }
    void setMarketingVersion(std::optional<std::string> v) { marketingVersion_ = std::move(v); }
    const std::optional<std::string>& publisher() const { return publisher_; }
    void setPublisher(std::optional<std::string> v) { publisher_ = std::move(v); }
    const std::optional<std::string>& productSystemName() const { return productSystemName_; }
    void setProductSystemName(std::optional<std::string> v) { productSystemName_ = std::move(v); }
    int64_t downloadSize() const { return downloadSize_; }
    void setDownloadSize(int64_t v) { downloadSize_ = v; }
    int64_t installationSize() const { return installationSize_; }
    void setInstallationSize(int64_t v) { installationSize_ = v; }
    int64_t totalRequiredFreeSpace() const { return totalRequiredFreeSpace_; }
    void setTotalRequiredFreeSpace(int64_t v) { totalRequiredFreeSpace_ = v; }
    bool userDidAcceptTermsAndConditions() const { return userDidAcceptTermsAndConditions_; }
    void setUserDidAcceptTermsAndConditions(bool v) { userDidAcceptTermsAndConditions_ = v; }
    int64_t userInstallRequestType() const { return userInstallRequestType_; }
    void setUserInstallRequestType(int64_t v) { userInstallRequestType_ = v; }
    const KQErrorRef& denialReasons() const { return denialReasons_; }
    void setDenialReasons(KQErrorRef v) { denialReasons_ = std::move(v); }
    const std::optional<KQDate>& dateOfLastSentInstallNotification() const { return dateOfLastSentInstallNotification_; }
    void setDateOfLastSentInstallNotification(std::optional<KQDate> v) { dateOfLastSentInstallNotification_ = v; }
    const std::optional<std::string>& osName() const { return osName_; }
    void setOsName(std::optional<std::string> v) { osName_ = std::move(v); }
    int64_t unarchivedSize() const { return unarchivedSize_; }
    void setUnarchivedSize(int64_t v) { unarchivedSize_ = v; }
    int64_t zudPrepareSize() const { return zudPrepareSize_; }
    void setZudPrepareSize(int64_t v) { zudPrepareSize_ = v; }
    bool willProceedWithInstallation() const { return willProceedWithInstallation_; }
    void setWillProceedWithInstallation(bool v) { willProceedWithInstallation_ = v; }
    bool isAwaitingAdmissionControlForInstallation() const { return isAwaitingAdmissionControlForInstallation_; }
    void setIsAwaitingAdmissionControlForInstallation(bool v) { isAwaitingAdmissionControlForInstallation_ = v; }
    const std::optional<KQDate>& autoSUStartTime() const { return autoSUStartTime_; }
    void setAutoSUStartTime(std::optional<KQDate> v) { autoSUStartTime_ = v; }
    const std::optional<KQDate>& autoSUEndTime() const { return autoSUEndTime_; }
    void setAutoSUEndTime(std::optional<KQDate> v) { autoSUEndTime_ = v; }
    bool installTonightScheduled() const { return installTonightScheduled_; }
    void setInstallTonightScheduled(bool v) { installTonightScheduled_ = v; }
    bool displayTermsRequested() const { return displayTermsRequested_; }
    void setDisplayTermsRequested(bool v) { displayTermsRequested_ = v; }

    int64_t preparationSize() const { return unarchivedSize_ + zudPrepareSize_; }
    // The documentation's name, else "<OS name> <version>", else "Software Update".
    std::string humanReadableUpdateName() const;

    // -1, 0 or 1: a nil other is smaller; otherwise by version, then build,
    // digit runs compared by value (a nil version or build before any).
    int compare(const std::shared_ptr<const QWZDescriptor>& other) const;

    // Through an archive, so the in-memory dates are not carried over;
    // nullptr when archiving fails.
    std::shared_ptr<QWZDescriptor> copyDescriptor() const;
    std::shared_ptr<KQObject> copy() const override { return copyDescriptor(); }
    // By product version and build only.
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    // Loads the documentation's resources.
    std::string description() const override;

protected:
    QWZDescriptor() = default;

private:
    std::shared_ptr<QWZDocumentation> documentation_;
    std::optional<std::string> productVersion_;
    std::optional<std::string> productBuildVersion_;
    std::optional<std::string> documentationID_;
    std::optional<std::string> marketingVersion_;
    std::optional<std::string> publisher_;
    std::optional<std::string> productSystemName_;
    int64_t downloadSize_ = 0;
    int64_t installationSize_ = 0;
    int64_t totalRequiredFreeSpace_ = 0;
    bool userDidAcceptTermsAndConditions_ = false;
    int64_t userInstallRequestType_ = QWZUserInstallRequestTypeNone;
    KQErrorRef denialReasons_;
    std::optional<KQDate> dateOfLastSentInstallNotification_;
    std::optional<std::string> osName_;
    int64_t unarchivedSize_ = 0;
    int64_t zudPrepareSize_ = 0;
    bool willProceedWithInstallation_ = false;
    bool isAwaitingAdmissionControlForInstallation_ = false;
    std::optional<KQDate> autoSUStartTime_;
    std::optional<KQDate> autoSUEndTime_;
    bool installTonightScheduled_ = false;
    bool displayTermsRequested_ = false;
};
