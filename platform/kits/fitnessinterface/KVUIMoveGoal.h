#pragma once

// Whether the user already has a move goal in the health store: a calorie
// goal sample, as the move goal page saves it. The answer comes once, on the
// store's queue (its error, when the store fails); the test face may script
// it instead: no goal, a goal, an error, or held until the test answers (late,
// or never).

#include <functional>
#include <memory>

#include "platform/core/KQError.h"
#include "platform/stores/health/XJHealthStore.h"

inline constexpr const char KVUIMoveGoalErrorDomain[] = "KVUIMoveGoalErrorDomain";

void KVUIUserHasExistingMoveGoal(const std::shared_ptr<XJHealthStore>& healthStore,
                                 std::function<void(bool hasMoveGoal, KQErrorRef error)> completion);

namespace KVUIMoveGoalTesting {
enum class Answer { NoGoal, HasGoal, Error, Held };
void setAnswer(Answer answer);
// Answers the held lookups now, each once; how many there were.
int answerHeld(bool hasMoveGoal);
int lookups();
}  // namespace KVUIMoveGoalTesting
