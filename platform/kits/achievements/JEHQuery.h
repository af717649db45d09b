#pragma once

// The achievements service's long-lived query, run by
// XJHealthStore::executeQuery and ended by stopQuery. Results and errors
// arrive on the kit's own delivery queue, never the caller's; a stopped query
// never answers again. The visibility evaluator decides whether an award not
// yet earned may be shown now.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/log/KQLog.h"
#include "platform/kits/achievements/JEHAchievement.h"
#include "platform/stores/health/XJQuery.h"

KQLogHandle JEHLogDefault();
KQLogHandle JEHLogAssets();

// Where the internal settings keep whether the user chose the activity
// challenges' asset server himself; then nothing else changes it.
inline constexpr const char JEHAchievementsPreferencesDomain[] = "com.orvane.achievements";
inline constexpr const char JEHAssetServerURLUserSetKey[] = "ActivityChallengeAssetsServerURLUserSet";
bool JEHAssetServerURLIsUserSet();

class JEHQuery : public XJQuery {
    KQ_CLASS(JEHQuery, XJQuery)

public:
    using ResultsHandler = std::function<void(const std::shared_ptr<JEHQuery>& query, const std::vector<JEHAchievementRef>& achievements)>;
    using ErrorHandler = std::function<void(const std::shared_ptr<JEHQuery>& query, KQErrorRef error)>;

    static std::shared_ptr<JEHQuery> init();

    void setInitialResultsHandler(ResultsHandler h);
    void setNewResultsHandler(ResultsHandler h);
    void setUpdatedResultsHandler(ResultsHandler h);
    void setRemovedResultsHandler(ResultsHandler h);
    void setErrorHandler(ErrorHandler h);

    // Executed on a store and not stopped since.
    bool isRunning() const;

    enum class Delivery { Initial, New, Updated, Removed };
    // Delivers on the kit's queue unless the query is not running by then.
    void _deliver(Delivery kind, std::vector<JEHAchievementRef> achievements);
    void _deliverError(KQErrorRef error);

protected:
    JEHQuery() = default;

private:
    ResultsHandler initial_, new_, updated_, removed_;
    ErrorHandler error_;
};
using JEHQueryRef = std::shared_ptr<JEHQuery>;

class JEHVisibilityEvaluator : public KQObject {
    KQ_CLASS(JEHVisibilityEvaluator, KQObject)

public:
    static std::shared_ptr<JEHVisibilityEvaluator> init();
    // Unearned remote awards inside their window and every other unearned
    // award are visible, unless the test face scripted an answer for the name.
    bool unearnedAchievementIsVisibleNow(const JEHAchievement& achievement) const;

protected:
    JEHVisibilityEvaluator() = default;
};
