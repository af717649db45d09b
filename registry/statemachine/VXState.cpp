#include "registry/statemachine/VXState.h"

#include "platform/core/KQAssert.h"

std::optional<std::string> VXState::entryEvent(const std::shared_ptr<VXStateMachineState>&,
                                               const std::string&) const {
    return std::nullopt;
}

void VXState::exitEvent(const std::shared_ptr<VXStateMachineState>&, const std::string&) const {}

std::string VXState::stateName() const {
    KQFatal("VXState::stateName must be overridden by every state kind");
}
