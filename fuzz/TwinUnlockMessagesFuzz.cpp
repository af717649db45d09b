// The paired-unlock messages from the watch: the first byte picks one of its
// records or the error archive a request-completed record carries. A record
// that reads writes bytes that read back to the same bytes; an error that
// unarchives archives again to the same error.

#include "fuzz/KQFuzzRecords.h"
#include "twinunlock/core/XQPeer.h"
#include "twinunlock/core/XQProtoMessages.h"

namespace {

using Kinds = KQFuzzRecordKinds<XQProtoSetShouldNotifyNextUnlock, XQProtoStartRemoteAction,
                                XQProtoRequestDisableOnlyRemoteUnlock, XQProtoRemoveLockout, XQProtoDidUnlock,
                                XQProtoGetPasscodeState, XQProtoPasscodeState, XQProtoRequestCompleted>;

void errorRoundTrip(const KQData& bytes) {
    KQErrorRef error = XQPeer::unarchiveError(bytes);
    if (!error) return;
    auto again = XQPeer::archiveError(error);
    // Text that is not UTF-8 (or holds a NUL) is read but never written, as with any property list.
    if (!again) return;
    KQErrorRef back = XQPeer::unarchiveError(*again);
    KQ_FUZZ_CHECK(back && back->domain() == error->domain() && back->code() == error->code());
    // Its details compare through their archive (a NaN among them equals nothing, itself included).
    KQ_FUZZ_CHECK(XQPeer::archiveError(back) == again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        Kinds::run(data + 1, size - 1);
        return 0;
    }
    const KQData bytes(data + 1, data + size);
    errorRoundTrip(bytes);
    // The error a completed request carries, as the peer reads it.
    if (auto completed = XQProtoRequestCompleted::initWithData(bytes); completed && completed->errorData())
        errorRoundTrip(*completed->errorData());
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    auto notify = XQProtoSetShouldNotifyNextUnlock::init();
    notify->setShouldNotify(true);
    auto action = XQProtoStartRemoteAction::init();
    action->setActionID(3);
    action->setPasscodeType(2);
    auto state = XQProtoPasscodeState::init();
    state->setHasPasscode(true);
    state->setIsLocked(true);
    state->setIsWristDetectionEnabled(false);
    const KQData error = *XQPeer::archiveError(
        KQError::errorWithDomain("XQErrorDomain", 7, KQDictionary{{"KQLocalizedDescription", "locked out"}}));
    auto completed = XQProtoRequestCompleted::init();
    completed->setMessageID(100);
    completed->setSuccess(false);
    completed->setErrorData(error);
    completed->setPasscodeState(state);
    return {kqFuzzSeedChoosing(0, Kinds::seed(*notify)),  kqFuzzSeedChoosing(0, Kinds::seed(*action)),
            kqFuzzSeedChoosing(0, Kinds::seed(*XQProtoDidUnlock::init())), kqFuzzSeedChoosing(0, Kinds::seed(*state)),
            kqFuzzSeedChoosing(0, Kinds::seed(*completed)), kqFuzzSeedChoosing(1, error), kqFuzzSeedChoosing(1, completed->data())};
}
