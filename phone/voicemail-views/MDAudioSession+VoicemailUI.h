#pragma once

// The voicemail views' use of the shared audio session: the voice-mail
// category, activation, and a deactivation that lets other audio resume.

#include "platform/media/MDAudioSession.h"

bool isCategoryVoicemail(const MDAudioSession& session);
// Sets the voice-mail category when needed, then activates; false when either fails.
bool activateVoicemailAudioSession(MDAudioSession& session);
// True when the session counts as deactivated, also when the system answers it is busy.
bool deactivateVoicemailAudioSession(MDAudioSession& session);
