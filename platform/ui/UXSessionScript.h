#pragma once

// A session script's list of steps: the script itself when it is a list, or
// the list under "steps" when it is an object (a shipped example, whose
// "setup" block beside it is not the player's). Null for anything else.

#include "platform/core/KQValue.h"

KQValue UXSessionStepsOfScript(const KQValue& script);
