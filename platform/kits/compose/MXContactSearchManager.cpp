/*
 * Answers contact searches from scripted results kept in one process-wide state that all managers
 * share. Starting a search records a task with its batches already filtered and, unless searches
 * are held, queues the delivery on the main queue, so a caller on that queue has its id before any
 * result arrives. A mutex guards the state and is released before a consumer is called.
 */
#include "platform/kits/compose/MXContactSearchManager.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(MXAutocompleteFetchContext)
KQ_REGISTER_CLASS(MXContactSearchManager)

namespace {

// One search and its answer, fixed when the search starts: scripting the same text later does not
// change it. The weak consumer lets a listener go away while its search waits.
struct Task {
    MXComposeTesting::Search search{};
    std::vector<std::vector<MXComposeRecipientRef>> batches{};
    std::weak_ptr<MXSearchConsumer> consumer{};
    bool delivered = false;
};

struct State {
    std::mutex mutex;
    int64_t nextID = 1;
    std::vector<Task> tasks;
    std::map<std::string, std::vector<std::vector<MXComposeRecipientRef>>> scripts;
    bool holds = false, deliversAfterCancel = false;
    std::vector<std::string> selections;
};

// Made on first use and never deleted, so it stays valid during program exit. The reset hook is
// registered inside the static's initializer, hence just once.
State& state() {
    static State* s = [] {
        auto* made = new State();
        kq::detail::addTestResetHook([] { MXComposeTesting::reset(); });
        return made;
    }();
    return *s;
}

// Delivers a task at most once; an unknown or already delivered id is ignored. Batches and
// consumer are copied out under the lock and used after it, because a consumer may start or cancel
// a search from its callback, and locking this non-recursive mutex again would deadlock.
void deliverNow(int64_t taskID) {
    std::vector<std::vector<MXComposeRecipientRef>> batches;
    std::shared_ptr<MXSearchConsumer> consumer;
    {
        std::lock_guard lock(state().mutex);
        auto& tasks = state().tasks;
        auto found = std::find_if(tasks.begin(), tasks.end(), [&](const Task& t) { return t.search.taskID == taskID; });
        if (found == tasks.end() || found->delivered) return;
        // Returns before the task is marked delivered, so a cancelled task can still be delivered
        // later, once deliversAfterCancel is on.
        if (found->search.cancelled && !state().deliversAfterCancel) return;
        found->delivered = true;
        batches = found->batches;
        consumer = found->consumer.lock();
    }
    if (!consumer) return;
    for (const auto& batch : batches) consumer->consumeAutocompleteSearchResultsTaskID(batch, taskID);
    // Also reached with no batches, so an unscripted text still gets its finish.
    consumer->finishedSearchingForAutocompleteResults();
}

}  // namespace

std::shared_ptr<MXAutocompleteFetchContext> MXAutocompleteFetchContext::init() {
    return std::shared_ptr<MXAutocompleteFetchContext>(new MXAutocompleteFetchContext());
}

std::shared_ptr<MXContactSearchManager> MXContactSearchManager::initWithAutocompleteSearchType(int64_t type) {
    auto manager = std::shared_ptr<MXContactSearchManager>(new MXContactSearchManager());
    manager->autocompleteType_ = type;
    return manager;
}

int64_t MXContactSearchManager::searchForTextWithAutocompleteFetchContextConsumer(const std::string& text,
                                                                                 const std::shared_ptr<MXAutocompleteFetchContext>& context,
                                                                                 const std::shared_ptr<MXSearchConsumer>& consumer) {
    const std::vector<std::string> chosen = context ? context->otherAddressesAlreadyChosen() : std::vector<std::string>{};
    int64_t id;
    bool holds;
    {
        std::lock_guard lock(state().mutex);
        id = state().nextID++;
        // Read once, at the start: turning holding off later does not release searches already
        // held, which still need deliver().
        holds = state().holds;
        Task task{.search = {id, text, chosen, searchTypes_, false}, .consumer = consumer};
        auto script = state().scripts.find(text);
        if (script != state().scripts.end())
            for (const auto& batch : script->second) {
                std::vector<MXComposeRecipientRef> kept;
                // Addresses are compared as exact strings. A batch that loses all its recipients
                // is still kept, and reaches the consumer empty.
                for (const auto& recipient : batch)
                    if (std::find(chosen.begin(), chosen.end(), recipient->address()) == chosen.end()) kept.push_back(recipient);
                task.batches.push_back(std::move(kept));
            }
        state().tasks.push_back(std::move(task));
    }
    // Captures the id alone and looks the task up again when it runs, so neither the manager nor
    // the consumer is kept alive by the queue.
    if (!holds) KQQueue::main()->async([id] { deliverNow(id); });
    return id;
}

// Marks the task instead of erasing it, so searches() goes on listing it with its cancelled flag.
void MXContactSearchManager::cancelTaskWithID(int64_t taskID) {
    std::lock_guard lock(state().mutex);
    for (auto& task : state().tasks)
        if (task.search.taskID == taskID) task.search.cancelled = true;
}

void MXContactSearchManager::didSelectRecipientAtIndex(const MXComposeRecipientRef& recipient, int64_t index) {
    std::lock_guard lock(state().mutex);
    state().selections.push_back("select " + (recipient ? recipient->address() : std::string()) + " " + std::to_string(index));
}

void MXContactSearchManager::removeRecipientResult(const MXComposeRecipientRef& recipient) {
    std::lock_guard lock(state().mutex);
    state().selections.push_back("remove " + (recipient ? recipient->address() : std::string()));
}

namespace MXComposeTesting {

std::vector<Search> searches() {
    std::lock_guard lock(state().mutex);
    std::vector<Search> out;
    for (const auto& task : state().tasks) out.push_back(task.search);
    return out;
}

void scriptResults(const std::string& text, std::vector<std::vector<MXComposeRecipientRef>> batches) {
    std::lock_guard lock(state().mutex);
    state().scripts[text] = std::move(batches);
}

void setHoldsSearches(bool holds) {
    std::lock_guard lock(state().mutex);
    state().holds = holds;
}

// Goes through the main queue as an ordinary search does, so nothing has arrived yet when a caller
// on that queue gets control back.
void deliver(int64_t taskID) {
    KQQueue::main()->async([taskID] { deliverNow(taskID); });
}

void setDeliversAfterCancel(bool delivers) {
    std::lock_guard lock(state().mutex);
    state().deliversAfterCancel = delivers;
}

std::vector<std::string> selections() {
    std::lock_guard lock(state().mutex);
    return state().selections;
}

void reset() {
    std::lock_guard lock(state().mutex);
    state().nextID = 1;
    state().tasks.clear();
    state().scripts.clear();
    state().holds = state().deliversAfterCancel = false;
    state().selections.clear();
}

}  // namespace MXComposeTesting
