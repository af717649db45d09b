#include "platform/kits/fitnessinterface/KVUIMoveGoal.h"

#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

namespace {

using Completion = std::function<void(bool, KQErrorRef)>;

struct MoveGoalScript {
    std::mutex lock;
    KVUIMoveGoalTesting::Answer answer = KVUIMoveGoalTesting::Answer::NoGoal;
    int lookups = 0;
    std::vector<Completion> held;
};

std::shared_ptr<MoveGoalScript> script() {
    return KQShared<MoveGoalScript>::get([] { return std::make_shared<MoveGoalScript>(); });
}

void answer(Completion completion, bool hasMoveGoal, KQErrorRef error) {
    KQQueue::global()->async([completion = std::move(completion), hasMoveGoal, error] { completion(hasMoveGoal, error); });
}

}  // namespace

void KVUIUserHasExistingMoveGoal(const std::shared_ptr<XJHealthStore>&, std::function<void(bool, KQErrorRef)> completion) {
    if (!completion) return;
    auto s = script();
    KVUIMoveGoalTesting::Answer scripted;
    {
        std::lock_guard guard(s->lock);
        ++s->lookups;
        scripted = s->answer;
        if (scripted == KVUIMoveGoalTesting::Answer::Held) {
            s->held.push_back(std::move(completion));
            return;
        }
    }
    if (scripted == KVUIMoveGoalTesting::Answer::Error)
        answer(std::move(completion), false, KQError::make(KVUIMoveGoalErrorDomain, 1));
    else
        answer(std::move(completion), scripted == KVUIMoveGoalTesting::Answer::HasGoal, nullptr);
}

void KVUIMoveGoalTesting::setAnswer(Answer value) {
    auto s = script();
    std::lock_guard guard(s->lock);
    s->answer = value;
}

int KVUIMoveGoalTesting::answerHeld(bool hasMoveGoal) {
    auto s = script();
    std::vector<Completion> held;
    {
        std::lock_guard guard(s->lock);
        held.swap(s->held);
    }
    for (auto& completion : held) answer(std::move(completion), hasMoveGoal, nullptr);
    return int(held.size());
}

int KVUIMoveGoalTesting::lookups() {
    auto s = script();
    std::lock_guard guard(s->lock);
    return s->lookups;
}
