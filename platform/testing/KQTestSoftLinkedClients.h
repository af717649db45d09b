#pragma once

// Fakes of the clients the registry finds at run time by class name: the
// pass agent's connection ("QAFCompanionAgentConnection") and the
// watch-backup client ("JXManager"). Neither name is registered until a test
// installs the fake; every reset removes them again.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"

enum class KQTestClientAnswer {
    AtOnce,  // the completion runs as soon as the client's queue runs
    Never,   // the completion is never called
};

namespace KQTestSoftLinkedClients {

// Registers the fake under its class name. With `creatable` false the class
// is known but making an instance fails.
void installCompanionAgentConnection(bool creatable = true);
void setCompanionAgentAnswer(KQTestClientAnswer answer);
size_t pendingUnpairingCount();

void installBackupManager();
void setBackupAnswer(KQTestClientAnswer answer, KQErrorRef error = nullptr);
// Pairing IDs of the backups asked for, in order.
std::vector<KQUUID> backupRequests();

// Unregisters both and forgets the scripts; also a test-reset hook.
void reset();

}  // namespace KQTestSoftLinkedClients
