#pragma once

// The process's shared HTTP session: default handling of challenges, its
// completions on a serial queue of its own. Made on first use.

#include <memory>

#include "platform/net/KQURLSession.h"

std::shared_ptr<KQURLSession> KQURLSessionSharedSession();
