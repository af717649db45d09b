#pragma once

// The system workspace's opener of sensitive URLs (settings deep links). No
// settings host runs here: each URL is recorded, and opening answers YES for
// a URL with a scheme.

#include <string>
#include <vector>

#include "platform/core/KQValue.h"

namespace KQSensitiveURLOpener {

bool openSensitiveURLWithOptions(const std::string& url, const KQDictionary& options);
// Every URL opened, in order (test face; cleared between tests).
std::vector<std::string> openedURLs();

}  // namespace KQSensitiveURLOpener
