/*
 * Holds the friend list's data behind one mutex and hands out copies or shared pointers, so
 * callers go on working after the lock is released. Named sections supply the request counts and
 * lookups by name, while day sections are re-sorted on each request for the display mode in use. A
 * fetch is throttled by the time of the last one and ends in a change notification on the main
 * queue. The KSTesting functions at the end edit the same data under the same mutex but don't
 * announce it, so a test posts the change itself.
 */
#include "platform/kits/sharing/KSFriendListSectionManager.h"

#include <algorithm>

#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSFixture.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(KSFriendListRow)
KQ_REGISTER_CLASS(KSFriendListSection)
KQ_REGISTER_CLASS(KSFriendListSectionManager)

KSFriendListRowRef KSFriendListRow::rowWithFriendSnapshot(KSFriendRef record, _XJFitnessFriendActivitySnapshotRef snapshot) {
    // The snapshot may be null, and sortValue ranks such a row after the others. The record must
    // not be null, because sorting dereferences it without a check.
    auto row = std::shared_ptr<KSFriendListRow>(new KSFriendListRow());
    row->friend_ = std::move(record);
    row->snapshot_ = std::move(snapshot);
    return row;
}

KSFriendListSectionRef KSFriendListSection::sectionWithRowsStartDateEndDate(std::vector<KSFriendListRowRef> rows,
                                                                            std::optional<KQDate> start, std::optional<KQDate> end) {
    auto section = std::shared_ptr<KSFriendListSection>(new KSFriendListSection());
    section->rows_ = std::move(rows);
    section->start_ = start;
    section->end_ = end;
    return section;
}

std::shared_ptr<KSFriendListSectionManager> KSFriendListSectionManager::initWithModelAndWorkoutDataProvider(
    std::shared_ptr<KQObject> model, std::shared_ptr<KQObject> workoutDataProvider) {
    auto manager = std::shared_ptr<KSFriendListSectionManager>(new KSFriendListSectionManager());
    manager->model_ = std::move(model);
    manager->workoutDataProvider_ = std::move(workoutDataProvider);
    KSLoggingInitialize();
    // Runs once a shared_ptr owns the manager, which postChanged relies on for shared_from_this.
    KSLoadFixture(*manager);
    return manager;
}

KSFriendRef KSFriendListSectionManager::me() const {
    std::lock_guard lock(mutex_);
    return data_.me_;
}

KSFriendRef KSFriendListSectionManager::friendWithUUID(const KQUUID& uuid) const {
    std::lock_guard lock(mutex_);
    // The user's own record is kept apart from friends_, so it is checked first; an unknown UUID
    // gives null.
    if (data_.me_ && data_.me_->UUID() == uuid) return data_.me_;
    for (const auto& f : data_.friends_)
        if (f->UUID() == uuid) return f;
    return nullptr;
}

bool KSFriendListSectionManager::hasAnyFriendsSetup() const {
    std::lock_guard lock(mutex_);
    return data_.hasAnyFriendsSetup_;
}

bool KSFriendListSectionManager::hasInitializedFriendData() const {
    std::lock_guard lock(mutex_);
    return data_.initialized_;
}

int64_t KSFriendListSectionManager::numberOfNewFriendsAllowed() const {
    std::lock_guard lock(mutex_);
    // The size is cast to signed before the subtraction so that a list over the limit goes
    // negative and is clamped: two friends too many give 0, not a huge unsigned number.
    return std::max<int64_t>(0, kKSMaxNumberOfFriends - static_cast<int64_t>(data_.friends_.size()));
}

uint64_t KSFriendListSectionManager::totalNumberOfPendingRequests() const {
    std::lock_guard lock(mutex_);
    // An override replaces the count from the sections entirely, and a negative one reads as 0.
    if (data_.pendingOverride_) return static_cast<uint64_t>(std::max<int64_t>(0, *data_.pendingOverride_));
    uint64_t count = 0;
    // Rows are counted, not distinct friends: two rows in the first section and one in the second
    // give 3, even if a friend is in both. A missing or null section adds nothing.
    for (const char* name : {"invitingMe", "requestingMeToCompete"}) {
        auto found = data_.sections_.find(name);
        if (found != data_.sections_.end() && found->second) count += found->second->rows().size();
    }
    return count;
}

namespace {

// The number a row is ranked by, larger first. Mode 0 never gets here from the sort below, since
// names are compared as text.
double sortValue(const KSFriendListRow& row, int64_t mode) {
    // Ranks below the 0 of a friend who has a snapshot but no steps, pushes or workouts.
    if (!row.snapshot()) return -1;
    const auto& summary = *row.snapshot()->activitySummary();
    auto count = [](const XJQuantityRef& q) { return q ? q->doubleValueForUnit(*XJUnit::countUnit()) : 0.0; };
    switch (mode) {
    case 1: return summary._activeEnergyCompletionPercentage();
    case 2: return summary._exerciseTimeCompletionPercentage();
    case 3: return count(summary.values().stepCount);
    case 4: {
        // Workouts are keyed by snapshot index, so only those of the row's own day count: three
        // that day give 3, whatever other days hold.
        auto found = row.friendRecord()->friendWorkouts().find(row.snapshot()->snapshotIndex());
        return found == row.friendRecord()->friendWorkouts().end() ? 0 : static_cast<double>(found->second.size());
    }
    case 5: return count(summary.values().pushCount);
    default: return 0;
    }
}

}  // namespace

std::vector<KSFriendListSectionRef> KSFriendListSectionManager::sectionsForDisplayContext(const KSFriendListDisplayContext& context) const {
    std::vector<KSFriendListSectionRef> days;
    {
        // The lock covers only the copying of the section pointers; the sorting, with its text
        // comparisons, runs without holding up other callers.
        std::lock_guard lock(mutex_);
        days = data_.daySections_;
    }
    const int64_t mode = context.displayMode();
    std::vector<KSFriendListSectionRef> sorted;
    for (const auto& day : days) {
        // Sorts a copy of the rows, so the stored sections keep their order and each call starts
        // from it. The day order and dates carry over unchanged.
        auto rows = day->rows();
        std::stable_sort(rows.begin(), rows.end(), [mode](const KSFriendListRowRef& a, const KSFriendListRowRef& b) {
            // The user's own row leads in every mode, before any name or value is compared.
            if (a->friendRecord()->isMe() != b->friendRecord()->isMe()) return a->friendRecord()->isMe();
            if (mode == 0) return KQLocalizedCaseInsensitiveCompare(a->friendRecord()->displayName(), b->friendRecord()->displayName()) < 0;
            // Descending, so 7 workouts come before 3. Rows with equal values keep their stored
            // order because the sort is stable.
            return sortValue(*a, mode) > sortValue(*b, mode);
        });
        sorted.push_back(KSFriendListSection::sectionWithRowsStartDateEndDate(std::move(rows), day->startDate(), day->endDate()));
    }
    return sorted;
}

KSFriendListSectionRef KSFriendListSectionManager::section(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = data_.sections_.find(name);
    if (found != data_.sections_.end() && found->second) return found->second;
    // An unknown name, or one stored with a null section, gives an empty section without dates, so
    // callers need no null check.
    return KSFriendListSection::sectionWithRowsStartDateEndDate({}, std::nullopt, std::nullopt);
}

std::set<std::string> KSFriendListSectionManager::destinationsOfActiveOrPendingFriends() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> destinations;
    // Invited friends are included too, as no flag is tested. The addresses are stored sanitized,
    // so a lookup in this set has to sanitize its address the same way.
    for (const auto& f : data_.friends_)
        for (const auto& d : f->destinations()) destinations.insert(KSContactSanitizedDestination(d));
    return destinations;
}

std::vector<std::string> KSFriendListSectionManager::allActiveFriendsAsRecipients() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> recipients;
    for (const auto& f : data_.friends_)
        if (!f->isMe() && !f->isAwaitingInviteResponseFromMe() && !f->values().hasInvitedByMe)
            if (auto address = f->primaryDestination()) recipients.push_back(*address);
    return recipients;
}

void KSFriendListSectionManager::enumerateValidDisplayModesForFilterUsingBlock(int64_t, const std::function<void(int64_t)>& block) const {
    // me() takes and releases the lock itself, so the block runs without it and may call back into
    // the manager.
    auto self = me();
    auto snapshot = self ? self->currentSnapshot() : nullptr;
    const bool wheelchair = snapshot && snapshot->wheelchairUse() == 2;
    // Pushes take the place of steps when wheelchairUse is 2, giving 0, 1, 2, 5, 4 instead of 0,
    // 1, 2, 3, 4. Without an own record or snapshot, steps are offered.
    for (int64_t mode : {int64_t(0), int64_t(1), int64_t(2), wheelchair ? int64_t(5) : int64_t(3), int64_t(4)}) block(mode);
}

void KSFriendListSectionManager::fetchFriendDataIfTimeSinceLastFetchIsGreaterThan(double seconds) {
    fetchKinloopDataIfTimeSinceLastFetchIsGreaterThanCompletion(seconds, {});
}

void KSFriendListSectionManager::fetchKinloopDataIfTimeSinceLastFetchIsGreaterThanCompletion(double seconds,
                                                                                             std::function<void()> completion) {
    const KQDate now = KQDate::now();
    // Queued ahead of the throttle check, so the completion runs even when the fetch is skipped.
    if (completion) KQQueue::main()->async(std::move(completion));
    {
        std::lock_guard lock(mutex_);
        // The first call always passes. With 60 seconds, a call exactly 60 seconds later is
        // skipped and one at 61 goes through. The test and the update of lastFetch_ share one
        // lock, so two simultaneous callers can't both pass on the same old time.
        if (data_.lastFetch_ && now.timeIntervalSinceReferenceDate() - data_.lastFetch_->timeIntervalSinceReferenceDate() <= seconds) return;
        data_.lastFetch_ = now;
        data_.fetches_.push_back(now);
        data_.initialized_ = true;
    }
    KQLogDefault(KSLogFriendList(), "Fetching friend data");
    // Called after the lock's scope has ended.
    postChanged();
}

void KSFriendListSectionManager::postChanged() {
    // The queued block holds only a weak pointer, so a pending notification doesn't keep the
    // manager alive; if it is gone by then, nothing is posted. The locked pointer keeps it alive
    // while observers run.
    std::weak_ptr<KSFriendListSectionManager> weak = std::static_pointer_cast<KSFriendListSectionManager>(shared_from_this());
    auto post = [weak] {
        if (auto manager = weak.lock())
            KQNotificationCenter::defaultCenter().postNotificationName(kKSFriendListChangedNotificationKey, manager.get());
    };
    KQQueue::main()->async(post);
}

// ---- test face

struct KSSectionManagerAccess {
    // Runs f with the manager's lock held, so f should touch only the data it is given and not
    // call the manager's own locking methods.
    template <class F>
    static void edit(KSFriendListSectionManager& m, F&& f) {
        std::lock_guard lock(m.mutex_);
        f(m.data_);
    }
    static void post(KSFriendListSectionManager& m) { m.postChanged(); }
    static std::vector<KQDate> fetches(const KSFriendListSectionManager& m) {
        std::lock_guard lock(m.mutex_);
        return m.data_.fetches_;
    }
};

std::shared_ptr<KSFriendListSection> KSTesting::makeSection(const SectionFixture& fixture) {
    std::vector<KSFriendListRowRef> rows;
    for (const auto& [record, snapshot] : fixture.rows) rows.push_back(KSFriendListRow::rowWithFriendSnapshot(record, snapshot));
    // The factory creates the section as a non-const object, so casting the const away is valid.
    return std::const_pointer_cast<KSFriendListSection>(
        KSFriendListSection::sectionWithRowsStartDateEndDate(std::move(rows), fixture.startDate, fixture.endDate));
}

void KSTesting::setSection(KSFriendListSectionManager& manager, const std::string& name, std::shared_ptr<KSFriendListSection> section) {
    // Replaces a section of the same name. A null section is allowed and reads as an empty one.
    KSSectionManagerAccess::edit(manager, [&](auto& m) { m.sections_[name] = std::move(section); });
}

void KSTesting::setDaySections(KSFriendListSectionManager& manager, std::vector<std::shared_ptr<KSFriendListSection>> sections) {
    KSSectionManagerAccess::edit(manager, [&](auto& m) { m.daySections_.assign(sections.begin(), sections.end()); });
}

void KSTesting::setMe(KSFriendListSectionManager& manager, KSFriendRef me) {
    KSSectionManagerAccess::edit(manager, [&](auto& m) { m.me_ = std::move(me); });
}

void KSTesting::setFriends(KSFriendListSectionManager& manager, std::vector<KSFriendRef> friends) {
    KSSectionManagerAccess::edit(manager, [&](auto& m) { m.friends_ = std::move(friends); });
}

void KSTesting::setFlags(KSFriendListSectionManager& manager, Flags flags) {
    KSSectionManagerAccess::edit(manager, [&](auto& m) {
        m.hasAnyFriendsSetup_ = flags.hasAnyFriendsSetup;
        m.initialized_ = flags.hasInitializedFriendData;
        m.pendingOverride_ = flags.totalNumberOfPendingRequests;
    });
}

void KSTesting::postFriendListChanged(KSFriendListSectionManager& manager) { KSSectionManagerAccess::post(manager); }

std::vector<KQDate> KSTesting::fetches(const KSFriendListSectionManager& manager) { return KSSectionManagerAccess::fetches(manager); }
