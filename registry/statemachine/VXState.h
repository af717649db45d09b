#pragma once

#include "platform/core/KQObject.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class VXStateMachineState;

using VXStateTransitionTable = std::map<std::string, std::string>;  // event -> next state name

// A state kind of the pairing state machine. Kinds hold no data: the machine
// keeps one shared instance per kind, and every kind overrides stateName().
class VXState : public KQObject {
    KQ_CLASS(VXState, KQObject)

public:
    // nullptr: the kind accepts no events at all.
    virtual const VXStateTransitionTable* eventStateTransitionTable() const { return nullptr; }
    // Only values above 0 start a timer.
    virtual double timeout() const { return -1; }
    // Name of a global timeout started on entry; also the event raised when it expires.
    virtual std::optional<std::string> globalTimeoutEvent() const { return std::nullopt; }
    virtual double inAdditionToAGlobalTimeoutHeresALocalTimeout() const { return -1; }
    // A returned name is entered at once with the same event.
    virtual std::optional<std::string> entryEvent(const std::shared_ptr<VXStateMachineState>& state,
                                                  const std::string& event) const;
    virtual void exitEvent(const std::shared_ptr<VXStateMachineState>& state, const std::string& event) const;
    virtual std::string stateName() const;

protected:
    VXState() = default;
};

using VXStateRef = std::shared_ptr<const VXState>;
