#pragma once

// The app's one model of the user's awards, fed by one long-lived query of
// the achievements service: each delivered award is filed under its section,
// its template's unique name and each day it was earned, and may enter the
// short recent list and the "go for it" list. Screens read an immutable
// snapshot on the main thread; the working model changes only on the
// provider's serial queue under the model lock. A failing query restarts
// after a growing delay, at most 99 times per process.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/achievements/JEHQuery.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXCollectionView.h"

class QYAchievementsDataProvider;

class QYAchievementsDataProviderDelegate {
public:
    virtual ~QYAchievementsDataProviderDelegate() = default;
    virtual void achievementsDataProviderDidUpdate(QYAchievementsDataProvider& provider) = 0;
};

class QYAchievementsDataProviderInitialLoadListener {
public:
    virtual ~QYAchievementsDataProviderInitialLoadListener() = default;
    // Any thread.
    virtual void achievementsDataProviderDidFinishInitialLoad(QYAchievementsDataProvider& provider) = 0;
};

inline constexpr const char QYAchievementsRecentSectionKey[] = "Recent";
inline constexpr const char QYAchievementsRelevantSectionKey[] = "GO_FOR_IT";
inline constexpr const char QYAchievementsNotFoundSectionKey[] = "NOT_FOUND";
inline constexpr const char QYAchievementDisplayOverrideStateKey[] = "JEHAchievementDisplayOverrideState";
inline constexpr int64_t QYAchievementsMaxQueryRetryCount = 100;

// Change bits of filing and removal.
enum : uint64_t {
    QYAchievementsChangeReplacedMainOrRecent = 1,
    QYAchievementsChangeReplacedRelevant = 2,
    QYAchievementsChangeRemovedFromSection = 4,
    QYAchievementsChangeRemovedFromRecentOrRelevant = 8,
    QYAchievementsChangeAddedToSection = 16,
    QYAchievementsChangeAddedToRecentOrRelevant = 32,
};

using QYAchievementList = std::vector<JEHAchievementRef>;

class QYAchievementsDataProvider : public KQObject {
    KQ_CLASS(QYAchievementsDataProvider, KQObject)

public:
    static std::shared_ptr<QYAchievementsDataProvider> initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore);
    // Unavailable: no provider without a store.
    static std::shared_ptr<QYAchievementsDataProvider> init() { return nullptr; }

    void startFetching();

    void setMainSectionDelegate(std::weak_ptr<QYAchievementsDataProviderDelegate> delegate);
    void setRecentAndRelevantSectionDelegate(std::weak_ptr<QYAchievementsDataProviderDelegate> delegate);
    void setInitialLoadListener(std::weak_ptr<QYAchievementsDataProviderInitialLoadListener> listener);
    // Tells the listener every time, also when the flag was set already.
    void setDidFinishInitialLoad(bool finished);
    bool didFinishInitialLoad() const { return didFinishInitialLoad_; }

    // ---- main list (main thread, snapshot)
    int64_t numberOfSections() const;
    int64_t numberOfItemsInSection(int64_t section) const;
    JEHAchievementRef achievementAtIndexPath(const UXIndexPath& indexPath) const;
    std::string headerStringForSectionIsRecentAndRelevant(int64_t section, bool isRecentAndRelevant) const;

    // ---- recent strip (main thread, snapshot)
    int64_t numberOfRecentAndRelevantSections() const { return 1; }
    int64_t numberOfItemsInRecentAndRelevantSection(int64_t section) const;
    JEHAchievementRef recentAndRelevantAchievementAtIndexPath(const UXIndexPath& indexPath) const;

    // ---- look-ups (main thread, working indexes)
    JEHAchievementRef achievementForTemplateUniqueName(const std::string& uniqueName) const;
    // Never nil: empty when nothing was earned that day.
    QYAchievementList achievementsForDateComponents(const KQDateComponents& components) const;

    int64_t overrideDisplayState() const { return overrideDisplayState_; }
    int64_t queryRetryCount() const { return queryRetryCount_; }
    const JEHQueryRef& currentQuery() const { return query_; }
    const std::vector<std::string>& orderedSections() const { return orderedSections_; }

    // Files on the calling thread under the model lock and answers the change
    // bits, without publishing (the benchmark's entry; deliveries file on the
    // provider's queue).
    uint64_t _fileAchievements(const QYAchievementList& achievements);

protected:
    QYAchievementsDataProvider() = default;

private:
    JEHQueryRef query();
    void _updateAchievements(const QYAchievementList& achievements);
    void _removeAchievements(const QYAchievementList& achievements);
    void _handleError(const JEHQueryRef& failed, KQErrorRef error);
    void _cycleQuery(const JEHQueryRef& failed);
    QYAchievementList _applyDisplayOverride(const QYAchievementList& achievements) const;
    // The calendar and the moment one delivery is filed against.
    struct FilingDay {
        std::shared_ptr<KQGregorianCalendar> calendar;
        KQDate now;
        KQDateComponents today;
        // Now minus 7 days: its day, and whether that day's start lies before it.
        KQDateComponents recentCutoffDay;
        bool recentCutoffAfterDayStart = false;
    };
    static FilingDay filingDay();
    uint64_t _fileAchievement(const JEHAchievementRef& achievement, const FilingDay& day);
    uint64_t _removeAchievement(const JEHAchievement& achievement);
    bool _isVisible(const JEHAchievement& achievement, const FilingDay& day) const;
    bool _recentTest(const JEHAchievement& achievement, const FilingDay& day, QYAchievementList::iterator* replace);
    bool _relevantTest(const JEHAchievement& achievement, const FilingDay& day, QYAchievementList::iterator* replace);
    void _publish();
    std::shared_ptr<QYAchievementsDataProvider> self();

    std::atomic<bool> didFinishInitialLoad_{false};
    mutable KQUnfairLock modelLock_;
    std::weak_ptr<QYAchievementsDataProviderDelegate> recentAndRelevantSectionDelegate_;
    std::weak_ptr<QYAchievementsDataProviderDelegate> mainSectionDelegate_;
    std::weak_ptr<QYAchievementsDataProviderInitialLoadListener> initialLoadListener_;
    mutable std::mutex listenerMutex_;  // guards the three weak references
    std::shared_ptr<XJHealthStore> healthStore_;
    JEHQueryRef query_;
    std::shared_ptr<JEHVisibilityEvaluator> visibilityEvaluator_;
    std::map<std::string, std::shared_ptr<QYAchievementList>> achievementsBySection_;
    QYAchievementList recentAchievements_;
    std::shared_ptr<QYAchievementList> relevantAchievements_;
    std::vector<std::string> orderedSections_;
    std::vector<std::string> orderedMainSectionHeaderStrings_;
    std::vector<std::string> orderedRecentAndRelevantHeaderStrings_;
    std::map<std::string, QYAchievementList> clientAchievementsBySection_;
    QYAchievementList clientRecentAchievements_;
    std::unordered_map<std::string, JEHAchievementRef> achievementsByTemplateUniqueName_;
    std::unordered_map<KQDateComponents, QYAchievementList> achievementsByEarnedDateComponents_;
    KQQueueRef queue_;
    int64_t overrideDisplayState_ = 0;
    std::atomic<int64_t> queryRetryCount_{0};
};

// ---- free functions on achievements
bool MonthlyChallengeIsAchievable(const JEHAchievement& achievement, const KQGregorianCalendar& calendar, const KQDate& date);
// By the day of the last earning (oldest first when ascending), then display
// order, smaller first; an award never earned compares equal to any other.
void SortAchievementsByEarnedDate(QYAchievementList& achievements, bool ascending);
// The copy keeps only the first earning of that day, else the last earning;
// an award never earned answers a copy with none.
JEHAchievementRef AchievementWithEarnedInstanceOnDate(const JEHAchievementRef& achievement, const KQDateComponents& components);
KQDateComponents AchievementDateComponentsForCacheIndex(int64_t cacheIndex);
KQDateComponents AchievementDateComponentsFromDate(const KQDate& date);
