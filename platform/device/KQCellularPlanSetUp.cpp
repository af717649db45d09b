/*
 * Answers the plan manager's set-up, consent, trial and erase calls from a script that tests fill
 * in, and records what was asked. Script and records live in one shared state, which queries and
 * setters alike reach through a single helper that holds its lock. Completions are queued on a
 * global queue once the lock is free, so they may call the manager again. The factories for plan
 * items and subscriptions sit here too and do not touch that state.
 */
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(KQCellularPlanItem)
KQ_REGISTER_CLASS(KQCellularSubscriptionContext)

namespace {

// What the set-up calls answer and what they have recorded so far. Installing a new script
// restarts `asks` only; the other counters, the recorded calls and the erase answer carry on.
struct SetUpState {
    std::mutex lock;
    KQCellularPlanTesting::SetUp script;
    int asks = 0;
    int finishes = 0;
    std::vector<std::string> setUpCalls, presented;
    bool eraseSucceeds = true;
    KQErrorRef eraseError;
    int eraseRequests = 0;
};

std::shared_ptr<SetUpState> state() {
    return KQShared<SetUpState>::get([] { return std::make_shared<SetUpState>(); });
}

// Runs f on the state under its lock; despite the name, setters use it to write too. The result is
// returned by value, so callers get their own copy and no reference into the state. The lock is
// not recursive, so f must not call anything that comes back through here.
template <class F>
auto read(F&& f) {
    // Declared before the guard, so the mutex is unlocked before this reference to the state is
    // let go.
    auto s = state();
    std::lock_guard guard(s->lock);
    return f(*s);
}

// Shared ending of both set-up calls. The call is recorded even when there is no completion, and
// the error is taken now, so a script installed later does not change an answer already queued.
void answerSetUp(KQCellularPlanManager::SetUpCompletion completion, std::string call) {
    KQErrorRef error = read([&](SetUpState& s) {
        s.setUpCalls.push_back(std::move(call));
        return s.script.setUpError;
    });
    if (!completion) return;
    KQQueue::global()->async([completion = std::move(completion), error] { completion(error); });
}

}  // namespace

// Counts the question first, then compares: with setUpAfterAsks at 2, the first two asks answer
// false and the third answers true. Without that setting the answer is false, but the ask is still
// counted.
bool KQCellularPlanSetUpAnswersYes() {
    return read([](SetUpState& s) {
        ++s.asks;
        return s.script.setUpAfterAsks && s.asks > *s.script.setUpAfterAsks;
    });
}

std::shared_ptr<KQCellularPlanItem> KQCellularPlanItem::initWithStatus(int64_t status, std::string name) {
    // The constructor is protected, which std::make_shared cannot reach, so the object is created
    // with new inside the member function.
    auto item = std::shared_ptr<KQCellularPlanItem>(new KQCellularPlanItem());
    item->status_ = status;
    item->name_ = std::move(name);
    return item;
}

std::shared_ptr<KQCellularPlanItem> KQCellularPlanItem::initWithICCID(std::optional<std::string> iccid, bool selected,
                                                                      std::string name) {
    // An item made from an ICCID always has status 0.
    auto item = initWithStatus(0, std::move(name));
    item->iccid_ = std::move(iccid);
    item->selected_ = selected;
    return item;
}

// The request is counted even when no completion is given. Success and error are returned as
// scripted and are not checked against each other, so a test must set a pair that makes sense.
void KQCellularPlanManager::eraseAllRemotePlansWithCompletion(std::function<void(bool, KQErrorRef)> completion) {
    auto [success, error] = read([](SetUpState& s) {
        ++s.eraseRequests;
        return std::make_pair(s.eraseSucceeds, s.eraseError);
    });
    if (!completion) return;
    KQQueue::global()->async([completion = std::move(completion), success, error] { completion(success, error); });
}

void KQCellularPlanTesting::setEraseAllRemotePlansAnswer(bool success, KQErrorRef error) {
    read([&](SetUpState& s) {
        s.eraseSucceeds = success;
        s.eraseError = std::move(error);
        return 0;
    });
}

int KQCellularPlanTesting::eraseAllRemotePlansRequests() {
    return read([](SetUpState& s) { return s.eraseRequests; });
}

std::shared_ptr<KQCellularSubscriptionContext> KQCellularSubscriptionContext::initWithLabel(std::string label) {
    auto context = std::shared_ptr<KQCellularSubscriptionContext>(new KQCellularSubscriptionContext());
    context->label_ = std::move(label);
    return context;
}

bool KQCellularPlanManager::shouldOfferRemotePlan() { return read([](SetUpState& s) { return s.script.shouldOfferRemotePlan; }); }
void KQCellularPlanManager::finishRemoteProvisioning() { read([](SetUpState& s) { return ++s.finishes; }); }
std::shared_ptr<KQCellularPlanItem> KQCellularPlanManager::selectedCellularPlan() {
    return read([](SetUpState& s) { return s.script.selectedPlan; });
}
std::vector<KQErrorRef> KQCellularPlanManager::cellularUseErrors() { return read([](SetUpState& s) { return s.script.useErrors; }); }

int64_t KQCellularPlanManager::consentRequiredRelevantCellularPlanItem(std::shared_ptr<KQCellularPlanItem>* item) {
    return read([&](SetUpState& s) {
        // `item` may be null when the caller wants only the type. With type 0 the caller's pointer
        // is cleared, even if the script names a consent plan, so no earlier plan is left in it.
        if (item) *item = s.script.consentType ? s.script.consentPlan : nullptr;
        return s.script.consentType;
    });
}

// Both arguments are ignored: every consent type and plan gets the same scripted message.
std::string KQCellularPlanManager::userConsentMessageForConsentTypeRelevantPlanItem(int64_t,
                                                                                   const std::shared_ptr<KQCellularPlanItem>&) {
    return read([](SetUpState& s) { return s.script.consentMessage; });
}

bool KQCellularPlanManager::shouldAllowUserToAddOrSetUpPlan() { return read([](SetUpState& s) { return s.script.allowAddOrSetUp; }); }
std::vector<std::shared_ptr<KQCellularSubscriptionContext>> KQCellularPlanManager::serviceSubscriptionsToOfferUser() {
    return read([](SetUpState& s) { return s.script.subscriptions; });
}
bool KQCellularPlanManager::shouldOfferTrialPlan() { return read([](SetUpState& s) { return s.script.offerTrial; }); }
std::string KQCellularPlanManager::trialPlanType() { return read([](SetUpState& s) { return s.script.trialType; }); }
std::string KQCellularPlanManager::carrierName() { return read([](SetUpState& s) { return s.script.carrierName; }); }

void KQCellularPlanManager::setUpCellularPlanOnViewControllerWithCompletion(const std::shared_ptr<KQObject>&,
                                                                          SetUpCompletion completion) {
    answerSetUp(std::move(completion), "setUp");
}

void KQCellularPlanManager::setUpCellularPlanOnViewControllerWithContextWithCompletion(
    const std::shared_ptr<KQObject>&, const std::shared_ptr<KQCellularSubscriptionContext>& context, SetUpCompletion completion) {
    // A missing context is recorded as "setUp (none)", which keeps it distinct from the plain
    // "setUp" of the call without a context.
    answerSetUp(std::move(completion), "setUp " + (context ? context->label() : std::string("(none)")));
}

void KQCellularPlanManager::presentCellularErrorOnViewController(const KQErrorRef& error, const std::shared_ptr<KQObject>&) {
    read([&](SetUpState& s) {
        // Stores the text rather than the error, and "(none)" for a null one, so each call adds
        // exactly one entry.
        s.presented.push_back(error ? error->description() : "(none)");
        return 0;
    });
}

// Resetting the count makes setUpAfterAsks start from this script, not from asks made under the
// previous one.
void KQCellularPlanTesting::setSetUp(SetUp setUp) {
    read([&](SetUpState& s) {
        s.script = std::move(setUp);
        s.asks = 0;
        return 0;
    });
}

void KQCellularPlanTesting::postPlanInfoChange(KQErrorRef fetchError) {
    auto manager = KQCellularPlanManager::sharedManager();
    // The notification gets the manager as a raw pointer, so the block holds a shared reference to
    // keep it alive until the post is done. Without a fetch error the user info is posted empty.
    KQQueue::global()->async([manager, fetchError] {
        KQDictionary info;
        if (fetchError) info.set(QOFCellularPlanInfoError, KQValue(std::static_pointer_cast<const KQObject>(fetchError)));
        KQNotificationCenter::defaultCenter().postNotificationName(QOFCellularPlanInfoDidChangeNotification, manager.get(), info);
    });
}

// Counts every finish since the state was made; a new script does not set it back to 0.
int KQCellularPlanTesting::remoteProvisioningFinishes() { return read([](SetUpState& s) { return s.finishes; }); }
std::vector<std::string> KQCellularPlanTesting::setUpCalls() { return read([](SetUpState& s) { return s.setUpCalls; }); }
std::vector<std::string> KQCellularPlanTesting::presentedErrors() { return read([](SetUpState& s) { return s.presented; }); }
