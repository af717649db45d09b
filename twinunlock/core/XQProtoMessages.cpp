#include "twinunlock/core/XQProtoMessages.h"

KQ_REGISTER_CLASS(XQProtoSetShouldNotifyNextUnlock)
KQ_REGISTER_CLASS(XQProtoStartRemoteAction)
KQ_REGISTER_CLASS(XQProtoRequestDisableOnlyRemoteUnlock)
KQ_REGISTER_CLASS(XQProtoRemoveLockout)
KQ_REGISTER_CLASS(XQProtoDidUnlock)
KQ_REGISTER_CLASS(XQProtoGetPasscodeState)
KQ_REGISTER_CLASS(XQProtoPasscodeState)
KQ_REGISTER_CLASS(XQProtoRequestCompleted)

const WPFieldTable& XQProtoSetShouldNotifyNextUnlock::fieldTable() const {
    using R = XQProtoSetShouldNotifyNextUnlock;
    static const WPFieldTable table{wpField<WPFieldKind::Bool, &R::shouldNotify_>(1, "shouldNotify")};
    return table;
}

const WPFieldTable& XQProtoStartRemoteAction::fieldTable() const {
    using R = XQProtoStartRemoteAction;
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt32, &R::actionID_>(1, "actionID"),
        wpField<WPFieldKind::UInt32, &R::passcodeType_>(2, "passcodeType"),
    };
    return table;
}

#define XQ_FIELDLESS_TABLE(Name)                          \
    const WPFieldTable& Name::fieldTable() const {        \
        static const WPFieldTable table{};                \
        return table;                                     \
    }
XQ_FIELDLESS_TABLE(XQProtoRequestDisableOnlyRemoteUnlock)
XQ_FIELDLESS_TABLE(XQProtoRemoveLockout)
XQ_FIELDLESS_TABLE(XQProtoDidUnlock)
XQ_FIELDLESS_TABLE(XQProtoGetPasscodeState)
#undef XQ_FIELDLESS_TABLE

const WPFieldTable& XQProtoPasscodeState::fieldTable() const {
    using R = XQProtoPasscodeState;
    static const WPFieldTable table{
        wpField<WPFieldKind::Bool, &R::hasPasscode_>(1, "hasPasscode"),
        wpField<WPFieldKind::Bool, &R::isLocked_>(2, "isLocked"),
        wpField<WPFieldKind::Bool, &R::isUnlockOnly_>(3, "isUnlockOnly"),
        wpField<WPFieldKind::Bool, &R::isWristDetectionEnabled_>(4, "isWristDetectionEnabled"),
    };
    return table;
}

const WPFieldTable& XQProtoRequestCompleted::fieldTable() const {
    using R = XQProtoRequestCompleted;
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt32, &R::messageID_>(1, "messageID"),
        wpField<WPFieldKind::Bool, &R::success_>(2, "success"),
        wpField<WPFieldKind::Bytes, &R::errorData_>(3, "errorData"),
        wpField<WPFieldKind::Message, &R::passcodeState_>(4, "passcodeState"),
    };
    return table;
}
