#pragma once

// The records the paired-unlock daemon exchanges with its counterpart on the
// watch. Each travels as the payload of a device-link envelope whose type
// names it; the watch runs the same protocol, so tags and wire types are fixed.
//   type 1   XQProtoSetShouldNotifyNextUnlock  1 shouldNotify (bool)
//   type 100 XQProtoStartRemoteAction          1 actionID (uint32), 2 passcodeType (uint32, optional)
//   type 101 XQProtoRequestDisableOnlyRemoteUnlock, 102 XQProtoRemoveLockout,
//   type 200 XQProtoDidUnlock, 201 XQProtoGetPasscodeState: no fields
//   type 202 XQProtoPasscodeState  1 hasPasscode, 2 isLocked, 3 isUnlockOnly,
//                                  4 isWristDetectionEnabled (optional), all bool
//   type 203 XQProtoRequestCompleted  1 messageID (uint32), 2 success (bool),
//                                     3 errorData (bytes), 4 passcodeState (embedded)

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/proto/WPCodable.h"

class XQProtoSetShouldNotifyNextUnlock : public WPCodable {
    KQ_CLASS(XQProtoSetShouldNotifyNextUnlock, WPCodable)
    WP_MESSAGE_FACTORIES(XQProtoSetShouldNotifyNextUnlock)

public:
    bool shouldNotify() const { return shouldNotify_; }
    void setShouldNotify(bool v) { shouldNotify_ = v; }
    const WPFieldTable& fieldTable() const override;

protected:
    XQProtoSetShouldNotifyNextUnlock() = default;

private:
    bool shouldNotify_ = false;
};

class XQProtoStartRemoteAction : public WPCodable {
    KQ_CLASS(XQProtoStartRemoteAction, WPCodable)
    WP_MESSAGE_FACTORIES(XQProtoStartRemoteAction)

public:
    uint32_t actionID() const { return actionID_; }
    void setActionID(uint32_t v) { actionID_ = v; }
    uint32_t passcodeType() const { return passcodeType_.value; }
    void setPasscodeType(uint32_t v) { passcodeType_.set(v); }
    bool hasPasscodeType() const { return passcodeType_.has; }
    void setHasPasscodeType(bool v) { passcodeType_.has = v; }
    const WPFieldTable& fieldTable() const override;

protected:
    XQProtoStartRemoteAction() = default;

private:
    uint32_t actionID_ = 0;
    WPOptional<uint32_t> passcodeType_;
};

// The field-less records: every field they carry is skipped.
#define XQ_FIELDLESS_RECORD(Name)                    \
    class Name : public WPCodable {                  \
        KQ_CLASS(Name, WPCodable)                    \
        WP_MESSAGE_FACTORIES(Name)                   \
                                                     \
    public:                                          \
        const WPFieldTable& fieldTable() const override; \
                                                     \
    protected:                                       \
        Name() = default;                            \
    };

XQ_FIELDLESS_RECORD(XQProtoRequestDisableOnlyRemoteUnlock)
XQ_FIELDLESS_RECORD(XQProtoRemoveLockout)
XQ_FIELDLESS_RECORD(XQProtoDidUnlock)
XQ_FIELDLESS_RECORD(XQProtoGetPasscodeState)
#undef XQ_FIELDLESS_RECORD

class XQProtoPasscodeState : public WPCodable {
    KQ_CLASS(XQProtoPasscodeState, WPCodable)
    WP_MESSAGE_FACTORIES(XQProtoPasscodeState)

public:
    bool hasPasscode() const { return hasPasscode_; }
    void setHasPasscode(bool v) { hasPasscode_ = v; }
    bool isLocked() const { return isLocked_; }
    void setIsLocked(bool v) { isLocked_ = v; }
    bool isUnlockOnly() const { return isUnlockOnly_; }
    void setIsUnlockOnly(bool v) { isUnlockOnly_ = v; }
    bool isWristDetectionEnabled() const { return isWristDetectionEnabled_.value; }
    void setIsWristDetectionEnabled(bool v) { isWristDetectionEnabled_.set(v); }
    bool hasIsWristDetectionEnabled() const { return isWristDetectionEnabled_.has; }
    void setHasIsWristDetectionEnabled(bool v) { isWristDetectionEnabled_.has = v; }
    const WPFieldTable& fieldTable() const override;

protected:
    XQProtoPasscodeState() = default;

private:
    bool hasPasscode_ = false;
    bool isLocked_ = false;
    bool isUnlockOnly_ = false;
    WPOptional<bool> isWristDetectionEnabled_;
};

class XQProtoRequestCompleted : public WPCodable {
    KQ_CLASS(XQProtoRequestCompleted, WPCodable)
    WP_MESSAGE_FACTORIES(XQProtoRequestCompleted)

public:
    const std::optional<KQData>& errorData() const { return errorData_; }
    void setErrorData(std::optional<KQData> v) { errorData_ = std::move(v); }
    bool hasErrorData() const { return errorData_.has_value(); }
    uint32_t messageID() const { return messageID_; }
    void setMessageID(uint32_t v) { messageID_ = v; }
    const std::shared_ptr<XQProtoPasscodeState>& passcodeState() const { return passcodeState_; }
    void setPasscodeState(std::shared_ptr<XQProtoPasscodeState> v) { passcodeState_ = std::move(v); }
    bool hasPasscodeState() const { return passcodeState_ != nullptr; }
    bool success() const { return success_; }
    void setSuccess(bool v) { success_ = v; }
    const WPFieldTable& fieldTable() const override;

protected:
    XQProtoRequestCompleted() = default;

private:
    std::optional<KQData> errorData_;
    uint32_t messageID_ = 0;
    std::shared_ptr<XQProtoPasscodeState> passcodeState_;
    bool success_ = false;
};
