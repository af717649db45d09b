/*
 * Sorts awards delivered by a health-store query into a live model and gives the main thread a
 * stable copy of it. Query handlers pass deliveries to the serial queue, which files them under
 * modelLock_; if a section, recent or relevant list changed, _publish hops to the main queue,
 * sorts, copies the lists into the client fields and then tells the two delegates. Index-path
 * readers use those copies without a lock, so they must run on the main queue; lookups by name or
 * day read the live model under the lock. modelLock_ and listenerMutex_ are not held together.
 */
#include "fitness/awards/QYAchievementsDataProvider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "platform/core/KQAssert.h"
#include "platform/fs/KQBundle.h"
#include "platform/prefs/KQUserDefaults.h"

KQ_REGISTER_CLASS(QYAchievementsDataProvider)

namespace {

std::string appString(const std::string& key) {
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}

const std::string& nameOf(const JEHAchievement& a) { return a.achievementTemplate()->uniqueName(); }

QYAchievementList::iterator findByName(QYAchievementList& list, const std::string& name) {
    return std::find_if(list.begin(), list.end(), [&](const JEHAchievementRef& a) { return nameOf(*a) == name; });
}

const JEHEarnedInstanceRef* lastEarned(const JEHAchievement& a) {
    // Takes the last instance as the latest, so the list has to be in order of earning. The
    // pointer reaches into the award's own list and is good while that award lives.
    return a.earnedInstances().empty() ? nullptr : &a.earnedInstances().back();
}

JEHComparisonResult compareByLastEarnedDay(const JEHAchievement& a, const JEHAchievement& b) {
    auto la = lastEarned(a), lb = lastEarned(b);
    // An unearned side makes the two equal, so callers go on to their next criterion.
    if (!la || !lb) return JEHComparisonResult::Same;
    return JEHCompareYearMonthDayDateComponents((*la)->earnedDateComponents(), (*lb)->earnedDateComponents());
}

double valueIn(const std::shared_ptr<const XJQuantity>& q, const XJUnitRef& unit) {
    return q && unit ? q->doubleValueForUnit(*unit) : 0;
}

// Ascending means the candidate should take the existing entry's place. The later last earned day
// wins; on the same day, or with one side unearned, the higher progress does, both read in the
// existing award's unit. Progress 3 against 5 gives Ascending, 5 against 5 gives Same, and then
// the existing entry stays.
JEHComparisonResult compareForReplacement(const JEHAchievement& existing, const JEHAchievement& candidate) {
    auto byDay = compareByLastEarnedDay(existing, candidate);
    if (byDay != JEHComparisonResult::Same) return byDay;
    if (existing.progress() && candidate.progress()) {
        auto unit = existing.progress()->unit();
        double e = existing.progress()->doubleValueForUnit(*unit), c = candidate.progress()->doubleValueForUnit(*unit);
        return e < c ? JEHComparisonResult::Ascending : e > c ? JEHComparisonResult::Descending : JEHComparisonResult::Same;
    }
    if (!existing.progress() && candidate.progress()) return JEHComparisonResult::Ascending;
    return JEHComparisonResult::Same;
}

// Leading integer of a text; 0 without one.
int64_t integerValue(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

int64_t roundHalfAway(double v) { return static_cast<int64_t>(std::llround(v)); }

bool builtInRulesSayRelevant(const JEHAchievement& a, const KQGregorianCalendar& calendar, const KQDate& now) {
    const auto& templ = *a.achievementTemplate();
    const XJUnitRef& unit = templ.canonicalUnit();
    if (!unit) return false;
    const std::string& name = templ.uniqueName();
    double p = valueIn(a.progress(), unit), g = valueIn(a.goal(), unit);
    auto among = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
    };
    bool relevant = false;
    // Less than 10 percent to go: with goal 500, progress 460 leaves 0.08 and counts, 450 leaves
    // exactly 0.1 and does not. A missing goal reads as 0 and fails the epsilon test before the
    // division.
    if (among({"NewMoveRecord", "NewExerciseRecord", "MoveGoal200Percent", "MoveGoal300Percent", "MoveGoal400Percent"}))
        relevant = relevant || (g > p && g > DBL_EPSILON && (g - p) / g < 0.1);
    // Holds when progress equals the whole days since the week began, so no day was missed, and 1
    // to 3 are left. With goal 7 and 4 days gone, progress 4 leaves 3 and counts; progress 3 means
    // a missed day.
    if (among({"PerfectWeekMove", "PerfectWeekExercise", "PerfectWeekStand", "PerfectWeekAll"})) {
        KQDate weekStart = JEHStartOfFitnessWeekBeforeDateInCalendar(now, calendar);
        int64_t days = calendar.componentsFromDateToDate(KQCalendarUnitDay, weekStart, now).day.value_or(0);
        int64_t left = roundHalfAway(g) - roundHalfAway(p);
        relevant = relevant || (roundHalfAway(p) == days && left >= 1 && left <= 3);
    }
    if (name == "LongestMoveStreak") {
        // The record to beat is the value of the latest earning, not the goal: a record of 30 with
        // progress 28 leaves 2 and counts. Without an earlier record the difference is 0 or less,
        // so the rule fails.
        auto last = lastEarned(a);
        int64_t record = last ? roundHalfAway(valueIn((*last)->value(), unit)) : 0;
        int64_t left = record - roundHalfAway(p);
        relevant = relevant || (left == 1 || left == 2);
    }
    if (among({"100MoveGoals", "365MoveGoals", "500MoveGoals", "1000MoveGoals"})) {
        int64_t left = roundHalfAway(g) - roundHalfAway(p);
        relevant = relevant || (left >= 1 && left <= 9);
    }
    return relevant;
}

}  // namespace

// ---- free functions

bool MonthlyChallengeIsAchievable(const JEHAchievement& achievement, const KQGregorianCalendar& calendar, const KQDate& date) {
    const std::string& name = nameOf(achievement);
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at each underscore and keeps empty pieces; the rest after the last one is pushed
    // below. A name has to give three parts, with the year second and the month third, such as
    // "X_2024_07".
    for (size_t at; (at = name.find('_', start)) != std::string::npos; start = at + 1) parts.push_back(name.substr(start, at - start));
    parts.push_back(name.substr(start));
    if (parts.size() != 3) return false;
    KQDateComponents today = calendar.componentsFromDate(JEHCalendarUnitForDayMonthYear(), date);
    // Leading zeros do no harm, as integerValue reads base 10. A part without a number reads as 0
    // and matches no real date.
    if (integerValue(parts[1]) != today.year.value_or(0) || integerValue(parts[2]) != today.month.value_or(0)) return false;
    int64_t type = JEHMonthlyChallengeTypeFromUniqueName(name);
    switch (type) {
    case 1: case 2: case 3: case 4: case 9: {
        auto count = XJUnit::countUnit();
        auto whole = [&](const std::shared_ptr<const XJQuantity>& q) { return q ? static_cast<int64_t>(q->doubleValueForUnit(*count)) : 0; };
        // Treats one count per remaining day, today included, as the most that can still be added.
        // On the 22nd of a 31-day month 10 days are left: goal 15 with progress 5 needs 10 and
        // passes, progress 4 needs 11 and fails. Fractions are cut off, so 4.9 counts as 4.
        int64_t left = whole(achievement.goal()) - whole(achievement.progress());
        int64_t daysLeft = 1 + calendar.numberOfDaysInMonthForDate(date) - today.day.value_or(0);
        return left <= daysLeft;
    }
    // Within their month these types are not ruled out by the amount still missing.
    case 5: case 6: case 7: case 8: return true;
    default: return false;
    }
}

// Meant for earned awards, like the recent list, which _recentTest keeps free of unearned ones.
// Awards of one day go by display order, lowest first, whichever direction the days run.
void SortAchievementsByEarnedDate(QYAchievementList& achievements, bool ascending) {
    std::stable_sort(achievements.begin(), achievements.end(), [ascending](const JEHAchievementRef& a, const JEHAchievementRef& b) {
        if (a->unearned() || b->unearned()) return false;
        auto order = compareByLastEarnedDay(*a, *b);
        if (order == JEHComparisonResult::Same)
            return a->achievementTemplate()->displayOrder() < b->achievementTemplate()->displayOrder();
        return ascending ? order == JEHComparisonResult::Ascending : order == JEHComparisonResult::Descending;
    });
}

// Gives a copy with at most one earned instance: the first one on the asked day, or the last one
// when no day matches. Null gives null.
JEHAchievementRef AchievementWithEarnedInstanceOnDate(const JEHAchievementRef& achievement, const KQDateComponents& components) {
    if (!achievement) return nullptr;
    const auto& instances = achievement->earnedInstances();
    if (instances.empty()) return achievement->shallowCopyReplacingEarnedInstances({});
    for (const auto& instance : instances)
        if (instance->earnedDateComponents() == components) return achievement->shallowCopyReplacingEarnedInstances({instance});
    return achievement->shallowCopyReplacingEarnedInstances({instances.back()});
}

KQDateComponents AchievementDateComponentsForCacheIndex(int64_t cacheIndex) {
    auto c = _XJActivityCacheDateComponentsFromCacheIndex(cacheIndex);
    return JEHDateComponentsForYearMonthDay(c.year.value_or(0), c.month.value_or(0), c.day.value_or(0));
}

KQDateComponents AchievementDateComponentsFromDate(const KQDate& date) {
    return KQGregorianCalendar::gregorianCalendar()->componentsFromDate(JEHCalendarUnitForDayMonthYear(), date);
}

// ---- making and starting

std::shared_ptr<QYAchievementsDataProvider> QYAchievementsDataProvider::initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore) {
    auto p = std::shared_ptr<QYAchievementsDataProvider>(new QYAchievementsDataProvider());
    p->healthStore_ = std::move(healthStore);
    p->visibilityEvaluator_ = JEHVisibilityEvaluator::init();
    p->relevantAchievements_ = std::make_shared<QYAchievementList>();
    // The relevant list is one object with two owners: changes made through relevantAchievements_
    // show up in this section. It has to be changed in place; a new list in either pointer would
    // part them.
    p->achievementsBySection_[QYAchievementsRelevantSectionKey] = p->relevantAchievements_;
    // The position here is the section index of the main grid's index paths. Index 0 has no list
    // of its own in achievementsBySection_; the readers treat it apart.
    p->orderedSections_ = {QYAchievementsRecentSectionKey,          JEHAchievementSectionCompetitions,
                           QYAchievementsRelevantSectionKey,        JEHAchievementSectionLimitedEdition,
                           JEHAchievementSectionMonthlyChallenges, JEHAchievementSectionActivity,
                           JEHAchievementSectionWorkouts};
    p->orderedMainSectionHeaderStrings_.push_back("");
    for (size_t i = 1; i < p->orderedSections_.size(); ++i) p->orderedMainSectionHeaderStrings_.push_back(appString(p->orderedSections_[i]));
    p->orderedRecentAndRelevantHeaderStrings_ = {appString("RECENT")};
    KQQueueAttributes attributes;
    attributes.qos = KQQoS::UserInitiated;
    // Serial, so deliveries are filed one after another in the order they were queued.
    p->queue_ = KQQueue::serial(p->className() + ".achievements_data", attributes);
    p->overrideDisplayState_ = KQUserDefaults::standardUserDefaults()->integerForKey(QYAchievementDisplayOverrideStateKey);
    return p;
}

std::shared_ptr<QYAchievementsDataProvider> QYAchievementsDataProvider::self() {
    return std::static_pointer_cast<QYAchievementsDataProvider>(shared_from_this());
}

JEHQueryRef QYAchievementsDataProvider::query() {
    if (query_) return query_;
    // The provider owns the query and the query owns its handlers, so a strong pointer in them
    // would keep both alive for good.
    std::weak_ptr<QYAchievementsDataProvider> weak = self();
    auto results = [weak](const JEHQueryRef&, const QYAchievementList& list) {
        if (auto provider = weak.lock()) provider->_updateAchievements(list);
    };
    query_ = JEHQuery::init();
    query_->setInitialResultsHandler(results);
    query_->setNewResultsHandler(results);
    query_->setUpdatedResultsHandler(results);
    query_->setRemovedResultsHandler([weak](const JEHQueryRef&, const QYAchievementList& list) {
        if (auto provider = weak.lock()) provider->_removeAchievements(list);
    });
    query_->setErrorHandler([weak](const JEHQueryRef& failed, KQErrorRef error) {
        if (auto provider = weak.lock()) provider->_handleError(failed, std::move(error));
    });
    return query_;
}

// Also the restart path: once _cycleQuery has cleared query_, query() builds a new one.
void QYAchievementsDataProvider::startFetching() { healthStore_->executeQuery(query()); }

// ---- listeners

void QYAchievementsDataProvider::setMainSectionDelegate(std::weak_ptr<QYAchievementsDataProviderDelegate> delegate) {
    std::lock_guard lock(listenerMutex_);
    mainSectionDelegate_ = std::move(delegate);
}

void QYAchievementsDataProvider::setRecentAndRelevantSectionDelegate(std::weak_ptr<QYAchievementsDataProviderDelegate> delegate) {
    std::lock_guard lock(listenerMutex_);
    recentAndRelevantSectionDelegate_ = std::move(delegate);
}

// A listener that comes late is told at once. It is stored before the flag is read, while
// setDidFinishInitialLoad sets the flag before reading the listener, so one registered in between
// is told by at least one side, possibly by both.
void QYAchievementsDataProvider::setInitialLoadListener(std::weak_ptr<QYAchievementsDataProviderInitialLoadListener> listener) {
    {
        std::lock_guard lock(listenerMutex_);
        initialLoadListener_ = listener;
    }
    if (!didFinishInitialLoad_) return;
    if (auto live = listener.lock()) live->achievementsDataProviderDidFinishInitialLoad(*this);
}

void QYAchievementsDataProvider::setDidFinishInitialLoad(bool finished) {
    didFinishInitialLoad_ = finished;
    std::shared_ptr<QYAchievementsDataProviderInitialLoadListener> live;
    {
        std::lock_guard lock(listenerMutex_);
        live = initialLoadListener_.lock();
    }
    // Called after the mutex is released, since a listener that sets a delegate from inside the
    // call would have to lock it again and could deadlock.
    if (live) live->achievementsDataProviderDidFinishInitialLoad(*this);
}

// ---- deliveries

void QYAchievementsDataProvider::_updateAchievements(const QYAchievementList& achievements) {
    // An empty delivery does not end the initial load. Each non-empty one calls the listener
    // again, and before its awards are filed, so a listener cannot count on reading them yet.
    if (!achievements.empty()) setDidFinishInitialLoad(true);
    auto list = _applyDisplayOverride(achievements);
    // The strong capture keeps the provider alive until filing is done. If no list changed,
    // nothing is published.
    auto provider = self();
    queue_->async([provider, list = std::move(list)] {
        if (provider->_fileAchievements(list)) provider->_publish();
    });
}

// Fixes one moment for a whole delivery, so that each award in it is judged against the same day.
QYAchievementsDataProvider::FilingDay QYAchievementsDataProvider::filingDay() {
    FilingDay day;
    day.calendar = KQGregorianCalendar::currentCalendar();
    day.now = KQDate::now();
    day.today = day.calendar->componentsFromDate(JEHCalendarUnitForDayMonthYear(), day.now);
    KQDate cutoff = day.calendar->dateByAddingUnit(KQCalendarUnitDay, -7, day.now).value_or(day.now);
    day.recentCutoffDay = day.calendar->componentsFromDate(JEHCalendarUnitForDayMonthYear(), cutoff);
    // True unless the cutoff falls exactly on the start of its day. An award counts from the start
    // of its day: at 15:00 on 10 June the cutoff is 3 June 15:00, so one earned on 3 June is too
    // old and one of 4 June is not.
    day.recentCutoffAfterDayStart = day.calendar->startOfDayForDate(cutoff).timeIntervalSinceDate(cutoff) < 0;
    return day;
}

uint64_t QYAchievementsDataProvider::_fileAchievements(const QYAchievementList& achievements) {
    FilingDay day = filingDay();
    uint64_t bits = 0;
    // Held for the whole batch, so a lookup sees the model before or after the delivery, not in
    // between.
    KQUnfairLockGuard lock(modelLock_);
    for (const auto& a : achievements) bits |= _fileAchievement(a, day);
    return bits;
}

void QYAchievementsDataProvider::_removeAchievements(const QYAchievementList& achievements) {
    auto provider = self();
    queue_->async([provider, achievements] {
        uint64_t bits = 0;
        {
            KQUnfairLockGuard lock(provider->modelLock_);
            for (const auto& a : achievements) bits |= provider->_removeAchievement(*a);
        }
        if (bits) provider->_publish();
    });
}

QYAchievementList QYAchievementsDataProvider::_applyDisplayOverride(const QYAchievementList& achievements) const {
    // 1 makes each award earned once, 2 makes each unearned, other values change nothing.
    if (overrideDisplayState_ != 1 && overrideDisplayState_ != 2) return achievements;
    QYAchievementList out;
    for (const auto& a : achievements) {
        if (overrideDisplayState_ == 2) {
            out.push_back(a->shallowCopyReplacingEarnedInstances({}));
            continue;
        }
        const auto& templ = *a->achievementTemplate();
        auto instance = JEHEarnedInstance::init();
        if (templ.canonicalUnit()) instance->setValue(XJQuantity::quantityWithUnitDoubleValue(templ.canonicalUnit(), 20));
        instance->setEarnedDateComponents(JEHDateComponentsForYearMonthDay(2018, 6, 1));
        instance->setCreatedDate(KQDate::now());
        instance->setCreatorDevice(2);
        instance->setTemplateUniqueName(templ.uniqueName());
        out.push_back(a->shallowCopyReplacingEarnedInstances({instance}));
    }
    return out;
}

// ---- filing (model lock held)

bool QYAchievementsDataProvider::_isVisible(const JEHAchievement& a, const FilingDay& day) const {
    // The order decides: missing URLs hide even an earned award, an unearned monthly challenge
    // goes by whether it can still be achieved, an earned award otherwise shows, and the evaluator
    // is asked about the rest.
    if (!a.hasClientRequiredURLs()) {
        KQLogDefault(JEHLogAssets(), "Filtering achievement from UI due to missing URLS: %{public}@", nameOf(a));
        return false;
    }
    if (nameOf(a).find("MonthlyChallenge") != std::string::npos && a.unearned())
        return MonthlyChallengeIsAchievable(a, *day.calendar, day.now);
    if (!a.unearned()) return true;
    return visibilityEvaluator_->unearnedAchievementIsVisibleNow(a);
}

uint64_t QYAchievementsDataProvider::_fileAchievement(const JEHAchievementRef& a, const FilingDay& filing) {
    // An award that has stopped being visible is taken out of the model, not just passed over.
    if (!_isVisible(*a, filing)) return _removeAchievement(*a);
    const std::string& name = nameOf(*a);
    uint64_t bits = 0;

    // An award is listed under each day it was earned, once per day. An entry already there gives
    // way when the new award's last earned day is later.
    for (const auto& instance : a->earnedInstances()) {
        auto& day = achievementsByEarnedDateComponents_[instance->earnedDateComponents()];
        auto entry = findByName(day, name);
        if (entry == day.end()) day.push_back(a);
        else if (compareByLastEarnedDay(**entry, *a) == JEHComparisonResult::Ascending) *entry = a;
    }

    // A name never filed is in no section list: skip the search.
    auto [named, isNewName] = achievementsByTemplateUniqueName_.insert_or_assign(name, a);
    (void)named;

    std::string key;
    if (a->section()) {
        key = *a->section();
    } else {
        KQLogDefault(JEHLogDefault(), "SECTION NOT FOUND FOR ACHIEVEMENT %@", name);
        key = QYAchievementsNotFoundSectionKey;
    }
    auto& slot = achievementsBySection_[key];
    if (!slot) slot = std::make_shared<QYAchievementList>();
    auto& list = *slot;
    // The name map above took the new award whatever its age, while the section list swaps its
    // entry just when compareForReplacement ranks the new one higher, so the two may hold
    // different objects.
    auto entry = isNewName ? list.end() : findByName(list, name);
    if (entry == list.end()) {
        list.push_back(a);
        bits |= QYAchievementsChangeAddedToSection;
    } else if (compareForReplacement(**entry, *a) == JEHComparisonResult::Ascending) {
        list.erase(entry);
        list.push_back(a);
        bits |= QYAchievementsChangeReplacedMainOrRecent;
    }

    auto replace = recentAchievements_.end();
    if (_recentTest(*a, filing, &replace)) {
        if (replace != recentAchievements_.end()) {
            // Erased before the push_back, which could invalidate the iterator.
            recentAchievements_.erase(replace);
            bits |= QYAchievementsChangeReplacedMainOrRecent;
        } else {
            bits |= QYAchievementsChangeAddedToRecentOrRelevant;
        }
        recentAchievements_.push_back(a);
    }

    auto& relevant = *relevantAchievements_;
    // The relevant section shows the award without its earnings. The test below gets the full
    // award, because it looks at the last earned day.
    auto copy = a->shallowCopyReplacingEarnedInstances({});
    auto replaceRelevant = relevant.end();
    if (_relevantTest(*a, filing, &replaceRelevant)) {
        if (replaceRelevant != relevant.end()) {
            relevant.erase(replaceRelevant);
            bits |= QYAchievementsChangeReplacedRelevant;
        } else {
            bits |= QYAchievementsChangeAddedToRecentOrRelevant;
        }
        relevant.push_back(copy);
    } else if (auto held = findByName(relevant, name); held != relevant.end()) {
        // Refused by the test, for instance because it was earned today: a copy held from before
        // goes out.
        relevant.erase(held);
        bits |= QYAchievementsChangeRemovedFromRecentOrRelevant;
    }
    return bits;
}

// True means file it; *replace then names the entry to take out first, or end() when there is
// room. The list holds at most five awards, one per name.
bool QYAchievementsDataProvider::_recentTest(const JEHAchievement& a, const FilingDay& day, QYAchievementList::iterator* replace) {
    *replace = recentAchievements_.end();
    if (a.unearned()) return false;
    // Starts of days order as their days do, so the days are compared without making dates.
    const KQDateComponents& earned = (*lastEarned(a))->earnedDateComponents();
    auto againstCutoff = JEHCompareYearMonthDayDateComponents(earned, day.recentCutoffDay);
    if (againstCutoff == JEHComparisonResult::Ascending || (againstCutoff == JEHComparisonResult::Same && day.recentCutoffAfterDayStart))
        return false;
    auto entry = findByName(recentAchievements_, nameOf(a));
    if (entry != recentAchievements_.end()) {
        if (compareForReplacement(**entry, a) != JEHComparisonResult::Ascending) return false;
        *replace = entry;
        return true;
    }
    if (recentAchievements_.size() < 5) return true;
    // The full list gives up its oldest entry to a later day. On the same day the higher display
    // order gets in: 7 pushes out 4, and 4 does not push out 7.
    auto oldest = std::min_element(recentAchievements_.begin(), recentAchievements_.end(), [](const JEHAchievementRef& x, const JEHAchievementRef& y) {
        return compareByLastEarnedDay(*x, *y) == JEHComparisonResult::Ascending;
    });
    auto order = JEHCompareYearMonthDayDateComponents((*lastEarned(**oldest))->earnedDateComponents(), earned);
    if (order == JEHComparisonResult::Ascending ||
        (order == JEHComparisonResult::Same && a.achievementTemplate()->displayOrder() > (*oldest)->achievementTemplate()->displayOrder())) {
        *replace = oldest;
        return true;
    }
    return false;
}

bool QYAchievementsDataProvider::_relevantTest(const JEHAchievement& a, const FilingDay& day, QYAchievementList::iterator* replace) {
    auto& relevant = *relevantAchievements_;
    *replace = relevant.end();
    const auto& calendar = day.calendar;
    const KQDate& now = day.now;
    const KQDateComponents& today = day.today;
    auto last = lastEarned(a);
    bool earnedToday = last && JEHCompareYearMonthDayDateComponents((*last)->earnedDateComponents(), today) == JEHComparisonResult::Same;
    const auto& templ = *a.achievementTemplate();
    if (a.unearned() && earnedToday) return false;
    // An earned award can be relevant again if its template sets no earn limit and it was not
    // earned today.
    if (!a.unearned() && (templ.earnLimit() != JEHTemplateEarnLimitNoLimit || earnedToday)) return false;

    bool accept = false;
    if (templ.sourceName() == JEHTemplateSourceIdentifierRemote) {
        if (templ.availabilityStart() && templ.availabilityEnd()) {
            auto start = calendar->dateFromComponents(*templ.availabilityStart());
            auto end = calendar->dateFromComponents(*templ.availabilityEnd());
            accept = start && end && start->timeIntervalSinceDate(now) <= 0 && end->timeIntervalSinceDate(now) >= 0;
        }
    } else if (templ.sourceName() == JEHTemplateSourceIdentifierMonthlyChallenges) {
        accept = MonthlyChallengeIsAchievable(a, *calendar, now);
    } else if (templ.sourceName() == JEHTemplateSourceIdentifierBuiltIn) {
        accept = builtInRulesSayRelevant(a, *calendar, now);
    }
    if (!accept) return false;

    auto entry = findByName(relevant, nameOf(a));
    if (entry == relevant.end()) return true;
    // When both are unearned the new award replaces the held one without a comparison, so progress
    // that went down gets through as well.
    if (!(*entry)->unearned() || !a.unearned()) {
        if (compareForReplacement(**entry, a) != JEHComparisonResult::Ascending) return false;
    }
    *replace = entry;
    return true;
}

uint64_t QYAchievementsDataProvider::_removeAchievement(const JEHAchievement& a) {
    const std::string& name = nameOf(a);
    uint64_t bits = 0;
    // This and the day lists set no bit, so a removal is published if it touched a section, recent
    // or relevant list.
    achievementsByTemplateUniqueName_.erase(name);
    for (const auto& instance : a.earnedInstances()) {
        auto day = achievementsByEarnedDateComponents_.find(instance->earnedDateComponents());
        if (day == achievementsByEarnedDateComponents_.end()) continue;
        if (auto entry = findByName(day->second, name); entry != day->second.end()) day->second.erase(entry);
    }
    auto section = achievementsBySection_.find(a.section().value_or(QYAchievementsNotFoundSectionKey));
    if (section != achievementsBySection_.end()) {
        auto& list = *section->second;
        if (auto entry = findByName(list, name); entry != list.end()) {
            list.erase(entry);
            bits |= QYAchievementsChangeRemovedFromSection;
        }
    }
    // relevantAchievements_ is also a section list; erasing in place changes both views of it.
    for (auto* list : {&recentAchievements_, relevantAchievements_.get()}) {
        if (auto entry = findByName(*list, name); entry != list->end()) {
            list->erase(entry);
            bits |= QYAchievementsChangeRemovedFromRecentOrRelevant;
        }
    }
    return bits;
}

// ---- publishing and restarts

void QYAchievementsDataProvider::_publish() {
    auto provider = self();
    KQQueue::main()->async([provider] {
        {
            // Held for sorting and copying and released before the delegates run: a delegate may
            // call achievementForTemplateUniqueName, which takes this lock.
            KQUnfairLockGuard lock(provider->modelLock_);
            SortAchievementsByEarnedDate(provider->recentAchievements_, false);
            auto byOrder = [](const JEHAchievementRef& x, const JEHAchievementRef& y) {
                return x->achievementTemplate()->displayOrder() < y->achievementTemplate()->displayOrder();
            };
            std::map<std::string, QYAchievementList> snapshot;
            for (auto& [key, list] : provider->achievementsBySection_) {
                std::stable_sort(list->begin(), list->end(), byOrder);
                snapshot[key] = *list;
            }
            provider->clientAchievementsBySection_ = std::move(snapshot);
            provider->clientRecentAchievements_ = provider->recentAchievements_;
        }
        // Strong pointers keep the delegates alive through their calls, which are made outside
        // listenerMutex_ so that they may set a delegate.
        std::shared_ptr<QYAchievementsDataProviderDelegate> strip, main;
        {
            std::lock_guard lock(provider->listenerMutex_);
            strip = provider->recentAndRelevantSectionDelegate_.lock();
            main = provider->mainSectionDelegate_.lock();
        }
        if (strip) strip->achievementsDataProviderDidUpdate(*provider);
        if (main) main->achievementsDataProviderDidUpdate(*provider);
    });
}

void QYAchievementsDataProvider::_handleError(const JEHQueryRef& failed, KQErrorRef error) {
    KQLogDefault(JEHLogDefault(), "Restarting query due to error... : %@", error ? error->description() : std::string("(null)"));
    auto provider = self();
    // The retry count is the delay: 0 at the first failure, then 1, then 2.
    KQQueue::main()->after(double(queryRetryCount_.load()), [provider, failed] { provider->_cycleQuery(failed); });
}

void QYAchievementsDataProvider::_cycleQuery(const JEHQueryRef& failed) {
    // A second error of a query already cycled is not a new failure.
    if (!query_ || query_ != failed) return;
    healthStore_->stopQuery(query_);
    query_ = nullptr;
    int64_t count = ++queryRetryCount_;
    // With a limit of 3, the first two failures would restart the query and the third would end
    // it, leaving query_ null.
    if (count < QYAchievementsMaxQueryRetryCount) {
        startFetching();
        return;
    }
    KQLogError(JEHLogDefault(), "Max query retry count reached. This is fatal. We're giving up now.");
}

// ---- reading

int64_t QYAchievementsDataProvider::numberOfSections() const { return int64_t(orderedSections_.size()); }

int64_t QYAchievementsDataProvider::numberOfItemsInSection(int64_t section) const {
    // The whole recent strip is a single item, however many awards it holds.
    if (section == 0) return clientRecentAchievements_.empty() ? 0 : 1;
    if (section < 0 || section >= numberOfSections()) return 0;
    auto it = clientAchievementsBySection_.find(orderedSections_[size_t(section)]);
    return it == clientAchievementsBySection_.end() ? 0 : int64_t(it->second.size());
}

JEHAchievementRef QYAchievementsDataProvider::achievementAtIndexPath(const UXIndexPath& indexPath) const {
    KQ_ASSERT(KQQueue::main()->isCurrent());
    // Section 0 gives null: its awards come from recentAndRelevantAchievementAtIndexPath.
    if (indexPath.section <= 0 || indexPath.section >= numberOfSections()) return nullptr;
    auto it = clientAchievementsBySection_.find(orderedSections_[size_t(indexPath.section)]);
    if (it == clientAchievementsBySection_.end() || indexPath.item() < 0 || indexPath.item() >= int64_t(it->second.size())) return nullptr;
    return it->second[size_t(indexPath.item())];
}

std::string QYAchievementsDataProvider::headerStringForSectionIsRecentAndRelevant(int64_t section, bool isRecentAndRelevant) const {
    const auto& headers = isRecentAndRelevant ? orderedRecentAndRelevantHeaderStrings_ : orderedMainSectionHeaderStrings_;
    return section >= 0 && section < int64_t(headers.size()) ? headers[size_t(section)] : std::string();
}

int64_t QYAchievementsDataProvider::numberOfItemsInRecentAndRelevantSection(int64_t) const {
    return int64_t(clientRecentAchievements_.size());
}

JEHAchievementRef QYAchievementsDataProvider::recentAndRelevantAchievementAtIndexPath(const UXIndexPath& indexPath) const {
    KQ_ASSERT(KQQueue::main()->isCurrent());
    if (indexPath.item() < 0 || indexPath.item() >= int64_t(clientRecentAchievements_.size())) return nullptr;
    return clientRecentAchievements_[size_t(indexPath.item())];
}

JEHAchievementRef QYAchievementsDataProvider::achievementForTemplateUniqueName(const std::string& uniqueName) const {
    KQ_ASSERT(KQQueue::main()->isCurrent());
    // Reads the live model, which can be ahead of the copies the index-path readers use.
    KQUnfairLockGuard lock(modelLock_);
    auto it = achievementsByTemplateUniqueName_.find(uniqueName);
    return it == achievementsByTemplateUniqueName_.end() ? nullptr : it->second;
}

QYAchievementList QYAchievementsDataProvider::achievementsForDateComponents(const KQDateComponents& components) const {
    KQ_ASSERT(KQQueue::main()->isCurrent());
    KQUnfairLockGuard lock(modelLock_);
    auto it = achievementsByEarnedDateComponents_.find(components);
    // A copy, so the caller can go through it after the lock is gone. It is not sorted.
    return it == achievementsByEarnedDateComponents_.end() ? QYAchievementList{} : it->second;
}
