/*
 * Hands achievement results and errors to a query's handlers, decides whether an unearned award
 * shows now, and lets tests drive both. A delivery is queued by the caller, then dropped or passed
 * to the matching handler when its turn comes on one serial queue shared by all queries.
 * Process-wide state holds weak references to the queries made and the scripted visibility
 * answers, which the evaluator consults before its own rules. Where both locks are needed, the
 * state's is taken before the query's.
 */
#include "platform/kits/achievements/JEHQuery.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/kits/achievements/JEHTesting.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(JEHQuery)
KQ_REGISTER_CLASS(JEHVisibilityEvaluator)

KQ_LOG_HANDLE(JEHLogDefault, "com.kq.achievements", "default")
KQ_LOG_HANDLE(JEHLogAssets, "com.kq.achievements", "assets")

bool JEHAssetServerURLIsUserSet() {
    return KQPreferences::sharedInstance()->boolForKey(JEHAchievementsPreferencesDomain, JEHAssetServerURLUserSetKey);
}

namespace {

// The mutex guards both containers. Queries are held weakly, so being listed here does not keep
// one alive, and a reader has to lock each entry and skip those that are gone.
struct KitState {
    std::mutex mutex;
    std::vector<std::weak_ptr<JEHQuery>> made;
    std::map<std::string, bool> visibility;
};

KitState& state() {
    // Never deleted, so the raw pointer captured by the reset hook stays valid for the life of the
    // process. The initializer runs once even when first calls race, so the hook is registered
    // once.
    static KitState* s = [] {
        auto* made = new KitState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->made.clear();
            made->visibility.clear();
        });
        return made;
    }();
    return *s;
}

// One serial queue for all queries keeps deliveries in the order they were queued, results and
// errors alike. A slow handler therefore holds up the deliveries of other queries too.
const KQQueueRef& deliveryQueue() {
    static const KQQueueRef queue = KQQueue::serial("com.kq.achievements.delivery");
    return queue;
}

}  // namespace

std::shared_ptr<JEHQuery> JEHQuery::init() {
    auto q = std::shared_ptr<JEHQuery>(new JEHQuery());
    q->setBase(nullptr, std::nullopt);
    std::lock_guard lock(state().mutex);
    // Entries are appended in order of creation, and runningQueries() reports them in that order,
    // whatever the order of execution.
    state().made.push_back(q);
    return q;
}

// The setters share the lock under which a delivery copies its handler. A handler set after a
// delivery was queued but before it runs is the one that gets called.
void JEHQuery::setInitialResultsHandler(ResultsHandler h) { std::lock_guard l(mutex_); initial_ = std::move(h); }
void JEHQuery::setNewResultsHandler(ResultsHandler h) { std::lock_guard l(mutex_); new_ = std::move(h); }
void JEHQuery::setUpdatedResultsHandler(ResultsHandler h) { std::lock_guard l(mutex_); updated_ = std::move(h); }
void JEHQuery::setRemovedResultsHandler(ResultsHandler h) { std::lock_guard l(mutex_); removed_ = std::move(h); }
void JEHQuery::setErrorHandler(ErrorHandler h) { std::lock_guard l(mutex_); error_ = std::move(h); }

bool JEHQuery::isRunning() const {
    {
        std::lock_guard lock(mutex_);
        if (!run_) return false;
    }
    // isStopped() is called after the lock on mutex_ has been released, so the two conditions are
    // read one after the other, not as one snapshot.
    return !isStopped();
}

void JEHQuery::_deliver(Delivery kind, std::vector<JEHAchievementRef> achievements) {
    // Needs a query owned by a shared_ptr, as init() provides. The block keeps this reference, so
    // the query stays alive until the delivery has run even if the caller lets go of it.
    auto self = std::static_pointer_cast<JEHQuery>(shared_from_this());
    deliveryQueue()->async([self, kind, achievements = std::move(achievements)] {
        // Checked when the block runs, not when it is queued: results queued before a stop are
        // dropped if the stop comes first, and results dropped here are not kept for later.
        if (!self->isRunning()) return;
        ResultsHandler handler;
        {
            // The handler is copied under the lock and called after its release, so it may replace
            // handlers or ask isRunning() on the same query without meeting a lock its own thread
            // holds.
            std::lock_guard lock(self->mutex_);
            switch (kind) {
            case Delivery::Initial: handler = self->initial_; break;
            case Delivery::New: handler = self->new_; break;
            case Delivery::Updated: handler = self->updated_; break;
            case Delivery::Removed: handler = self->removed_; break;
            }
        }
        if (handler) handler(self, achievements);
    });
}

void JEHQuery::_deliverError(KQErrorRef error) {
    auto self = std::static_pointer_cast<JEHQuery>(shared_from_this());
    // Follows the same path as _deliver(): running check on the queue, copy under the lock, call
    // outside it. An error does not stop the query here, so later deliveries still go through.
    deliveryQueue()->async([self, error] {
        if (!self->isRunning()) return;
        ErrorHandler handler;
        {
            std::lock_guard lock(self->mutex_);
            handler = self->error_;
        }
        if (handler) handler(self, error);
    });
}

std::shared_ptr<JEHVisibilityEvaluator> JEHVisibilityEvaluator::init() {
    return std::shared_ptr<JEHVisibilityEvaluator>(new JEHVisibilityEvaluator());
}

// The first rule that applies decides: a scripted answer, then the source, then the availability
// window. The achievement must have a template, which is dereferenced unchecked.
bool JEHVisibilityEvaluator::unearnedAchievementIsVisibleNow(const JEHAchievement& achievement) const {
    const auto& templ = *achievement.achievementTemplate();
    {
        std::lock_guard lock(state().mutex);
        auto it = state().visibility.find(templ.uniqueName());
        if (it != state().visibility.end()) return it->second;
    }
    if (templ.sourceName() != JEHTemplateSourceIdentifierRemote) return true;
    // A remote award needs both ends of its window; with only a start or only an end it stays
    // hidden.
    if (!templ.availabilityStart() || !templ.availabilityEnd()) return false;
    auto calendar = KQGregorianCalendar::currentCalendar();
    auto start = calendar->dateFromComponents(*templ.availabilityStart());
    auto end = calendar->dateFromComponents(*templ.availabilityEnd());
    KQDate now = KQDate::now();
    // Both ends are inclusive. With a start at 100 s and an end at 200 s, the award shows at 100
    // and at 200 but not at 201. A bound the calendar cannot turn into a date hides the award.
    return start && end && start->timeIntervalSinceReferenceDate() <= now.timeIntervalSinceReferenceDate() &&
           now.timeIntervalSinceReferenceDate() <= end->timeIntervalSinceReferenceDate();
}

namespace JEHTesting {

JEHEarnedInstanceRef makeEarnedInstance(const KQDateComponents& day, std::shared_ptr<const XJQuantity> value) {
    auto e = JEHEarnedInstance::init();
    e->setEarnedDateComponents(day);
    e->setValue(std::move(value));
    return e;
}

JEHAchievementRef makeAchievement(const AchievementFixture& fixture) {
    auto templ = JEHTemplate::initWithUniqueName(fixture.uniqueName);
    templ->setDisplayOrder(fixture.displayOrder);
    templ->setSourceName(fixture.sourceName);
    templ->setEarnLimit(fixture.earnLimit);
    templ->setDisplaysEarnedInstanceCount(fixture.displaysEarnedInstanceCount);
    XJUnitRef unit = fixture.canonicalUnit.empty() ? nullptr : XJUnit::unitFromString(fixture.canonicalUnit);
    templ->setCanonicalUnit(unit);
    templ->setAvailabilityStart(fixture.availabilityStart);
    templ->setAvailabilityEnd(fixture.availabilityEnd);
    // With no canonical unit the template keeps a null unit, while progress, goal and the last
    // value are still expressed in counts.
    XJUnitRef valueUnit = unit ? unit : XJUnit::countUnit();
    auto a = JEHAchievement::initWithTemplate(templ);
    std::vector<JEHEarnedInstanceRef> earned;
    for (size_t i = 0; i < fixture.earnedDays.size(); ++i) {
        std::shared_ptr<const XJQuantity> value;
        // Only the last day gets the value: with three days and a lastValue of 5, the first two
        // instances have a null value and the third has 5. With no earned days the loop does not
        // run and lastValue has no effect.
        if (i + 1 == fixture.earnedDays.size() && fixture.lastValue) value = XJQuantity::quantityWithUnitDoubleValue(valueUnit, *fixture.lastValue);
        earned.push_back(makeEarnedInstance(fixture.earnedDays[i], value));
    }
    a->setEarnedInstances(std::move(earned));
    if (fixture.progress) a->setProgress(XJQuantity::quantityWithUnitDoubleValue(valueUnit, *fixture.progress));
    if (fixture.goal) a->setGoal(XJQuantity::quantityWithUnitDoubleValue(valueUnit, *fixture.goal));
    a->setSection(fixture.section);
    a->setHasClientRequiredURLs(fixture.hasClientRequiredURLs);
    return a;
}

std::vector<JEHQueryRef> runningQueries() {
    std::vector<JEHQueryRef> out;
    std::lock_guard lock(state().mutex);
    for (const auto& weak : state().made)
        if (auto q = weak.lock(); q && q->isRunning()) out.push_back(q);
    return out;
}

void deliver(const JEHQueryRef& query, JEHQuery::Delivery kind, std::vector<JEHAchievementRef> achievements) {
    if (query) query->_deliver(kind, std::move(achievements));
}

void fail(const JEHQueryRef& query, KQErrorRef error) {
    if (query) query->_deliverError(std::move(error));
}

void setVisibility(const std::string& uniqueName, std::optional<bool> visible) {
    std::lock_guard lock(state().mutex);
    // False is a stored answer that hides the award; only nil returns the name to the evaluator's
    // own rules.
    if (visible) state().visibility[uniqueName] = *visible;
    else state().visibility.erase(uniqueName);
}

// Forgets the scripted answers only. The list of queries stays, so running ones are still
// reported, whereas the hook registered in state() clears both.
void reset() {
    std::lock_guard lock(state().mutex);
    state().visibility.clear();
}

}  // namespace JEHTesting
