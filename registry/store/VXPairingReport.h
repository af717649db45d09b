#pragma once

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The record of one pairing attempt. The first failure wins: the subreason is
// taken only while nothing is recorded, the reason follows from it, and the
// report string, process name and abort reason keep their first value.
class VXPairingReport : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXPairingReport, KQObject)

public:
    static std::shared_ptr<VXPairingReport> init();
    static std::shared_ptr<VXPairingReport> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    void setSubreason(uint32_t subreason);
    void setSubreasonWithPairingError(const KQErrorRef& error);
    void setTallydReportString(const std::string& text);
    void setProcessName(const std::string& name);
    void setAbortPairingReason(const std::string& reason);
    void setSubmitted(bool submitted);
    bool isErrorSet() const { return subreason_ != 0; }
    void incrementIncorrectPINcount();
    KQErrorRef detailedError() const;
    std::string description() const override;

    // Names of the outcome tables; nullptr for a value without a name.
    static const char* reasonName(uint32_t reason);
    static const char* subreasonName(uint32_t subreason);
    static const char* attemptTypeName(uint32_t type);
    // 200 (Other) for a subreason outside the table.
    static uint32_t reasonForSubreason(uint32_t subreason);

    uint32_t reason() const { return reason_; }
    uint32_t subreason() const { return subreason_; }
    uint32_t incorrectPINcount() const { return incorrectPINcount_; }
    void setIncorrectPINcount(uint32_t count) { incorrectPINcount_ = count; }
    uint32_t pairingType() const { return pairingType_; }
    void setPairingType(uint32_t type) { pairingType_ = type; }
    bool isAutomated() const { return isAutomated_; }
    void setIsAutomated(bool automated) { isAutomated_ = automated; }
    const std::optional<std::string>& tallydReportString() const { return tallydReportString_; }
    const std::optional<std::string>& processName() const { return processName_; }
    const std::optional<std::string>& abortPairingReason() const { return abortPairingReason_; }
    bool submitted() const { return submitted_; }
    const KQErrorRef& originalError() const { return originalError_; }
    void setOriginalError(KQErrorRef error) { originalError_ = std::move(error); }
    const std::optional<std::string>& trovikBuild() const { return trovikBuild_; }
    void setTrovikBuild(std::optional<std::string> build) { trovikBuild_ = std::move(build); }
    const std::optional<std::string>& trovikHardware() const { return trovikHardware_; }
    void setTrovikHardware(std::optional<std::string> hardware) { trovikHardware_ = std::move(hardware); }
    int32_t trovikMaxPairingVersion() const { return trovikMaxPairingVersion_; }
    void setTrovikMaxPairingVersion(int32_t version) { trovikMaxPairingVersion_ = version; }
    bool shouldFilePairingReport() const { return shouldFilePairingReport_; }
    void setShouldFilePairingReport(bool file) { shouldFilePairingReport_ = file; }
    int64_t lossOfQLXConnectivity() const { return lossOfQLXConnectivity_; }
    void setLossOfQLXConnectivity(int64_t count) { lossOfQLXConnectivity_ = count; }
    const std::optional<std::string>& trovikSerial() const { return trovikSerial_; }
    void setTrovikSerial(std::optional<std::string> serial) { trovikSerial_ = std::move(serial); }
    const std::optional<std::string>& trovikBuildtype() const { return trovikBuildtype_; }
    void setTrovikBuildtype(std::optional<std::string> type) { trovikBuildtype_ = std::move(type); }
    uint32_t trovikEnclosureMaterial() const { return trovikEnclosureMaterial_; }
    void setTrovikEnclosureMaterial(uint32_t material) { trovikEnclosureMaterial_ = material; }
    uint32_t btPairingRetryCount() const { return btPairingRetryCount_; }
    void setBtPairingRetryCount(uint32_t count) { btPairingRetryCount_ = count; }
    const std::optional<std::string>& finalScreenName() const { return finalScreenName_; }
    void setFinalScreenName(std::optional<std::string> name) { finalScreenName_ = std::move(name); }
    uint32_t finalDurationSeconds() const { return finalDurationSeconds_; }
    void setFinalDurationSeconds(uint32_t seconds) { finalDurationSeconds_ = seconds; }
    uint32_t attemptCounter() const { return attemptCounter_; }
    void setAttemptCounter(uint32_t counter) { attemptCounter_ = counter; }
    uint32_t pairedDeviceCount() const { return pairedDeviceCount_; }
    void setPairedDeviceCount(uint32_t count) { pairedDeviceCount_ = count; }
    uint32_t switchCounter() const { return switchCounter_; }
    void setSwitchCounter(uint32_t counter) { switchCounter_ = counter; }

protected:
    VXPairingReport() = default;

private:
    uint32_t reason_ = 0;
    uint32_t subreason_ = 0;
    uint32_t incorrectPINcount_ = 0;
    uint32_t pairingType_ = 1;
    bool isAutomated_ = false;
    std::optional<std::string> tallydReportString_ = std::string("pairSuccess");
    std::optional<std::string> processName_;
    std::optional<std::string> abortPairingReason_;
    bool submitted_ = false;
    KQErrorRef originalError_;
    std::optional<std::string> trovikBuild_;
    std::optional<std::string> trovikHardware_;
    int32_t trovikMaxPairingVersion_ = 0;
    bool shouldFilePairingReport_ = true;
    int64_t lossOfQLXConnectivity_ = -1;
    std::optional<std::string> trovikSerial_;
    std::optional<std::string> trovikBuildtype_;
    uint32_t trovikEnclosureMaterial_ = 0;
    uint32_t btPairingRetryCount_ = 0;
    std::optional<std::string> finalScreenName_;
    uint32_t finalDurationSeconds_ = 0;
    uint32_t attemptCounter_ = 0;
    uint32_t pairedDeviceCount_ = 0;
    uint32_t switchCounter_ = 0;
};
