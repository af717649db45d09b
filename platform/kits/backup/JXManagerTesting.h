#pragma once

// Test face of the backup client: which server its calls reach (none: the
// daemon is not running). Reset by the test environment.

#include <memory>

#include "platform/kits/backup/JXManager.h"

class JXManagerTesting {
public:
    static void setServer(std::shared_ptr<JXServerProtocol> server);
};
