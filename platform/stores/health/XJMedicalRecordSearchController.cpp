/*
 * Finds the medical records whose texts contain a query, ignoring case, and hands their UUIDs to a
 * completion. One sample query runs per clinical type, and all result handlers share one
 * mutex-guarded tally; the handler that brings its count to zero delivers the combined answer. An
 * answer set through the testing functions takes precedence and skips the queries.
 */
#include "platform/stores/health/XJMedicalRecordSearchController.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJMedicalRecordSearchController)

namespace {

struct Script {
    std::mutex mutex;
    // Kept apart from the answer because an absent answer can itself be scripted, to play a failed
    // search.
    bool scripted = false;
    std::optional<std::vector<KQUUID>> answer;
};

Script& script() {
    // Allocated once and never deleted, so it stays usable during static destruction; the first
    // use also registers the reset hook.
    static Script* s = [] {
        auto* made = new Script();
        kq::detail::addTestResetHook([] { XJMedicalRecordSearchTesting::reset(); });
        return made;
    }();
    return *s;
}

}  // namespace

namespace XJMedicalRecordSearchTesting {
void scriptAnswer(std::optional<std::vector<KQUUID>> uuids) {
    std::lock_guard lock(script().mutex);
    script().scripted = true;
    script().answer = std::move(uuids);
}
void reset() {
    std::lock_guard lock(script().mutex);
    script().scripted = false;
    script().answer.reset();
}
}  // namespace XJMedicalRecordSearchTesting

std::shared_ptr<XJMedicalRecordSearchController> XJMedicalRecordSearchController::initWithHealthStoreHealthRecordsStore(
    std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJHealthRecordsStore> healthRecordsStore) {
    auto controller = std::shared_ptr<XJMedicalRecordSearchController>(new XJMedicalRecordSearchController());
    controller->healthStore_ = std::move(healthStore);
    controller->healthRecordsStore_ = std::move(healthRecordsStore);
    return controller;
}

void XJMedicalRecordSearchController::searchMedicalRecordUUIDsWithQueryCompletion(const std::string& query, Completion completion) const {
    // Without a health store the completion is never called.
    if (!completion || !healthStore_) return;
    {
        std::lock_guard lock(script().mutex);
        if (script().scripted) {
            auto answer = script().answer;
            healthStore_->queue()->async([completion, answer] { completion(answer); });
            return;
        }
    }
    struct Pass {
        std::mutex mutex;
        size_t pending = 0;
        bool failed = false;
        std::vector<KQUUID> found;
    };
    auto pass = std::make_shared<Pass>();
    const auto types = XJClinicalType::allTypes();
    // Set to the full count before any query starts, so an early handler cannot reach zero while
    // others are still to be issued.
    pass->pending = types.size();
    // With no types no handler would ever run, so the empty answer is posted here; it means no
    // matches, unlike nullopt, which means failure.
    if (types.empty()) return healthStore_->queue()->async([completion] { completion(std::vector<KQUUID>{}); });
    auto records = healthRecordsStore_;
    for (const auto& type : types) {
        auto sampleQuery = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, std::nullopt, 0, {},
            [pass, completion, query, records](const auto&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef) {
                std::unique_lock lock(pass->mutex);
                if (!results) pass->failed = true;
                for (const auto& sample : results.value_or(std::vector<XJSampleRef>{})) {
                    auto record = std::dynamic_pointer_cast<const XJMedicalRecord>(sample);
                    if (!record) continue;
                    // Without a records store only the record's fallback text is searched.
                    const auto candidates =
                        records ? records->searchTextsForRecord(*record) : std::vector<std::string>{record->fallbackDisplayString()};
                    for (const auto& text : candidates)
                        if (!KQCaseInsensitiveRangesOfString(text, query).empty()) {
                            pass->found.push_back(record->UUID());
                            // One matching text is enough; going on would list the same UUID
                            // twice.
                            break;
                        }
                }
                if (--pass->pending != 0) return;
                std::optional<std::vector<KQUUID>> answer;
                // One failed type voids the whole answer: with three types, two finding matches
                // and one failing, the completion gets nullopt.
                if (!pass->failed) answer = pass->found;
                // Released first so that the completion does not run under the tally's lock.
                lock.unlock();
                completion(std::move(answer));
            });
        healthStore_->executeQuery(sampleQuery);
    }
}
