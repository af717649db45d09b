#pragma once

// What the fake daemon controllers of the state machine tests share.

#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineDelegate.h"

#include <memory>
#include <string>

// Events go to the machine on a later step of the registry daemon queue, as
// the daemon controller sends them.
class VXQueuedEventsDelegate : public VXStateMachineDelegate {
public:
    void processEvent(const std::string& event) override {
        std::weak_ptr<VXStateMachine> weak = machine_;
        VXQueue::registryDaemonQueue()->dispatchAsync([weak, event] {
            if (auto machine = weak.lock()) machine->processEvent(event);
        });
    }

protected:
    std::weak_ptr<VXStateMachine> machine_;
};
