#pragma once

// Alert texts for errors of the voicemail client: a title and a message
// from the phone app's "Voicemail" table, chosen by the error's domain and
// code, then by the client's security and connectivity tests. Two empty
// texts mean no specific text; callers fall back to their generic ones.

#include <optional>
#include <string>

#include "platform/core/KQError.h"

namespace KQErrorVoicemailExtras {
// Does nothing when either output is missing; otherwise clears both first.
void displayedErrorTitleMessage(const KQError& error, std::optional<std::string>* title,
                                std::optional<std::string>* message);
}  // namespace KQErrorVoicemailExtras
