/*
 * Switches the shared audio session into and out of voicemail use, logging each attempt and
 * boiling the outcome down to a bool. Activation makes sure of the category first, because the
 * session is only made active once it reports that category.
 */
#include "phone/voicemail-views/MDAudioSession+VoicemailUI.h"

#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/log/KQLog.h"

bool isCategoryVoicemail(const MDAudioSession& session) { return session.category() == MDAudioSessionCategoryVoiceMail; }

bool activateVoicemailAudioSession(MDAudioSession& session)
{
    KQLogInfo(VMInterfaceLog(), "%@ is activating an audio session.", session.className());
    if (!isCategoryVoicemail(session)) {
        KQErrorRef error;
        if (!session.setCategory(MDAudioSessionCategoryVoiceMail, &error))
            KQLogError(VMInterfaceLog(), "Failed to set audio category to %@: %@", MDAudioSessionCategoryVoiceMail, error);
    }
    // The session's reported category decides here, not the result of setCategory, whose failure
    // is only logged.
    if (!isCategoryVoicemail(session)) return false;
    KQErrorRef error;
    if (session.setActive(true, &error)) return true;
    KQLogError(VMInterfaceLog(), "Failed to activate voicemail audio session: %@", error);
    return false;
}

bool deactivateVoicemailAudioSession(MDAudioSession& session)
{
    KQLogInfo(VMInterfaceLog(), "%@ is dectivating an audio session.", session.className());
    KQErrorRef error;
    if (session.setActiveWithOptions(false, MDAudioSessionSetActiveOptionNotifyOthersOnDeactivation, &error)) return true;
    // A busy error still counts as deactivated, so the caller carries on as after a normal
    // release; a failure that leaves no error object falls through to false.
    if (error && error->code() == MDAudioSessionErrorCodeIsBusy) {
        KQLogInfo(VMInterfaceLog(),
                  "Audio session deactivation was unsucessful, but error code was %ld so treating as success",
                  error->code());
        return true;
    }
    KQLogError(VMInterfaceLog(), "Failed to deactivate voicemail audio session: %@", error);
    return false;
}
