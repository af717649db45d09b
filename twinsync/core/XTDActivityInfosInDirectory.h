#pragma once

// The sync clients' registrations: every "plist" file directly in the
// directory, read as a dictionary and turned into an activity info, in
// listing order. Files that give none are skipped; an unreadable directory
// gives none.

#include <memory>
#include <string>
#include <vector>

#include "platform/kits/twinsync/XTYActivityInfo.h"

using XTDActivityInfoRef = std::shared_ptr<XTYActivityInfo>;

std::vector<XTDActivityInfoRef> XTDActivityInfosInDirectory(const std::string& directory);
