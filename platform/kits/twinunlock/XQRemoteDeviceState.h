#pragma once

// What the paired watch reported of its passcode: its version, whether a
// passcode is set, whether it is locked, whether it is in only-remote-unlock
// mode, and (when known) whether wrist detection is on. Secure-coded, so it
// crosses connections to the paired-unlock daemon's clients.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"

class XQRemoteDeviceState : public KQObject, public KQSecureCoding {
    KQ_CLASS(XQRemoteDeviceState, KQObject)

public:
    static std::shared_ptr<XQRemoteDeviceState> init();
    static std::shared_ptr<XQRemoteDeviceState> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    uint32_t version() const { return version_; }
    void setVersion(uint32_t v) { version_ = v; }
    bool passcodeSet() const { return passcodeSet_; }
    void setPasscodeSet(bool v) { passcodeSet_ = v; }
    bool passcodeLocked() const { return passcodeLocked_; }
    void setPasscodeLocked(bool v) { passcodeLocked_ = v; }
    bool unlockOnly() const { return unlockOnly_; }
    void setUnlockOnly(bool v) { unlockOnly_ = v; }
    // None: the watch did not say.
    const std::optional<bool>& wristDetectEnabled() const { return wristDetectEnabled_; }
    void setWristDetectEnabled(std::optional<bool> v) { wristDetectEnabled_ = v; }

    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;

protected:
    XQRemoteDeviceState() = default;

private:
    uint32_t version_ = 0;
    bool passcodeSet_ = false;
    bool passcodeLocked_ = false;
    bool unlockOnly_ = false;
    std::optional<bool> wristDetectEnabled_;
};

using XQRemoteDeviceStateRef = std::shared_ptr<XQRemoteDeviceState>;
