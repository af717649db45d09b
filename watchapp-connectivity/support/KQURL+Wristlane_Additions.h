#pragma once

#include "platform/core/KQURL.h"

// The URL itself when its text ends in "/", else the same text with "/" appended.
KQURL jv_URLWithLastPathComponentAsDirectory(const KQURL& url);
