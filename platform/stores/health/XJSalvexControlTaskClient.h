#pragma once

// The health daemon's control tasks as the diagnostics read them: the
// workouts the condenser has condensed, and those it still may. Answers
// arrive on the store's queue; scripted as XJStoreCall::WorkoutCondenser.

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJTableFormatter.h"

class XJSalvexControlTaskClient : public KQObject {
    KQ_CLASS(XJSalvexControlTaskClient, KQObject)

public:
    using CollectionCompletion = std::function<void(std::optional<XJCodableCondensedWorkoutCollection> collection, KQErrorRef error)>;

    static std::shared_ptr<XJSalvexControlTaskClient> initWithHealthStore(std::shared_ptr<XJHealthStore> store);
    void condensedWorkoutsWithCompletion(CollectionCompletion completion);
    void condensableWorkoutsWithCompletion(CollectionCompletion completion);

protected:
    XJSalvexControlTaskClient() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
};
