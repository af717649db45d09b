#pragma once

// Test face of KQNoFollowFiles' ownership calls (active under the
// deterministic scheduler). Paths are system paths. Cleared between tests.

#include <string>
#include <vector>

#include "platform/fs/KQNoFollowFiles.h"

struct KQOwnershipChange {
    std::string path;
    KQItemOwner owner;
};

struct KQNoFollowFilesTesting {
    // What ownerOfItem reports for an existing item at `path` (otherwise the owner account).
    static void chooseOwner(const std::string& path, KQItemOwner owner);
    // Every successful setOwnerOfItem, in order (the item is not changed).
    static std::vector<KQOwnershipChange> ownershipChanges();
    static void reset();
};
