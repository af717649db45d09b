#pragma once

// One piece of undo work of a recovery, and what a step may ask of the
// recovery manager while it runs.

#include <memory>
#include <optional>
#include <set>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class VXRecoveryStep;

class VXRecoveryManagerStepDelegate {
public:
    virtual ~VXRecoveryManagerStepDelegate() = default;
    // The step is done; only the first report of a run counts. Any thread.
    virtual void stepFinished(const std::shared_ptr<VXRecoveryStep>& step) = 0;
};

// Steps are archived under their own class names, compare by what they
// carry (isEqual / hash) and describe themselves. Optional operations answer
// whether they exist through the respondsTo* members.
class VXRecoveryStep : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXRecoveryStep, KQObject)

public:
    using ClassSet = std::set<const KQClass*>;

    // On the step's own serial queue. 0 or less: done when this returns.
    // T > 0: the step reports stepFinished (also allowed from inside start)
    // or is timed out T seconds later.
    virtual double start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) = 0;

    virtual bool respondsToTimeoutHandler() const { return false; }
    virtual void timeoutHandler() {}
    virtual bool respondsToInvalidate() const { return false; }
    // After the step counted as done; may run while a late start still runs.
    virtual void invalidate() {}
    virtual bool respondsToMigrateWithDictionary() const { return false; }
    // Nil: unchanged; the null marker: changed in place; a step object: its replacement.
    virtual KQValue migrateWithDictionary(const KQDictionary& parameters) {
        (void)parameters;
        return {};
    }
    // Classes whose first queued step must finish first; none when the step has no such set.
    virtual std::optional<ClassSet> dependencies() const { return std::nullopt; }

    std::shared_ptr<VXRecoveryStep> selfStep() { return std::static_pointer_cast<VXRecoveryStep>(shared_from_this()); }

protected:
    VXRecoveryStep() = default;
};
