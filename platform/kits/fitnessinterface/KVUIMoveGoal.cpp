/*
 * Finds out whether the user has a calorie goal by asking the health store for at most one sample,
 * unless a test has scripted the answer. Lookups and the test functions share one script object,
 * whose lock guards the scripted answer, the lookup count and the held completions. Completions
 * run outside that lock, so one may start another lookup or call a test function.
 */
#include "platform/kits/fitnessinterface/KVUIMoveGoal.h"

#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJCalorieGoal.h"
#include "platform/stores/health/XJQuery.h"

namespace {

using Completion = std::function<void(bool, KQErrorRef)>;

struct MoveGoalScript {
    std::mutex lock;
    std::optional<KVUIMoveGoalTesting::Answer> answer;  // none: the store answers
    int lookups = 0;
    std::vector<Completion> held;
};

std::shared_ptr<MoveGoalScript> script() {
    return KQShared<MoveGoalScript>::get([] { return std::make_shared<MoveGoalScript>(); });
}

// Hands the completion to the global queue, so a scripted answer arrives asynchronously, as a
// store's would.
void answer(Completion completion, bool hasMoveGoal, KQErrorRef error) {
    KQQueue::global()->async([completion = std::move(completion), hasMoveGoal, error] { completion(hasMoveGoal, error); });
}

}  // namespace

void KVUIUserHasExistingMoveGoal(const std::shared_ptr<XJHealthStore>& healthStore, std::function<void(bool, KQErrorRef)> completion) {
    if (!completion) return;
    auto s = script();
    std::optional<KVUIMoveGoalTesting::Answer> scripted;
    {
        std::lock_guard guard(s->lock);
        // Counted before the answer is chosen, so scripted and held lookups count as well; a call
        // without a completion has already returned.
        ++s->lookups;
        scripted = s->answer;
        // An empty optional equals no Answer, so an unscripted lookup passes this test and goes on
        // to the store.
        if (scripted == KVUIMoveGoalTesting::Answer::Held) {
            s->held.push_back(std::move(completion));
            return;
        }
    }
    // One sample is enough because only emptiness matters. An error or a missing list reports
    // false, with the error passed along.
    if (!scripted) {
        // The goal the move goal page saves (and the activity app reads): any calorie goal at all.
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            XJCalorieGoalType(), std::nullopt, 1, {},
            [completion = std::move(completion)](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> goals,
                                                 KQErrorRef error) { completion(!error && goals && !goals->empty(), error); });
        (healthStore ? healthStore : XJHealthStore::init())->executeQuery(query);
        return;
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
        // The swap empties the shared list under the lock, so no two calls can answer the same
        // completion.
        held.swap(s->held);
    }
    for (auto& completion : held) answer(std::move(completion), hasMoveGoal, nullptr);
    // Moved-from completions keep their slots in the vector, so its size is still the number
    // answered.
    return int(held.size());
}

int KVUIMoveGoalTesting::lookups() {
    auto s = script();
    std::lock_guard guard(s->lock);
    return s->lookups;
}
