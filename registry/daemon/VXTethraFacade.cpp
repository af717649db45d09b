#include "registry/daemon/VXTethraFacade.h"

#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/statemachine/VXStateMachine.h"

void VXTethraPlaceholder::resetWithMachine(std::shared_ptr<VXStateMachine> machine) {
    machine_ = std::move(machine);
    pairingMode_ = 0;
    KQLogDefault(vx_daemon_log(), "Tethra: resetWithMachine (%s)", machine_ ? "machine" : "nil");
}
