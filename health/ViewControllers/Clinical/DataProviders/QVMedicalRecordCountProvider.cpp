/*
 * Keeps record counts per category and per sample type, plus a grand total, and tells observers
 * when they change. A load runs store queries and gathers their results on countingQueue_; the
 * finished maps then hop to clientQueue_, which guards the stored counts and the observer list.
 * Construction starts the first load, and only once that has been merged does the provider
 * register for sample updates, each of which recounts the categories it touches. Loads can
 * overlap, so each carries a pass number taken at its start, and a late result from an older pass
 * cannot overwrite a newer one.
 */
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordCountProvider.h"

#include "health/QVProfile.h"

#include <algorithm>

#include "platform/core/KQAssert.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(QVMedicalRecordCountProvider)

namespace {

XJObjectTypeRef documentType() { return XJDocumentType::documentTypeForIdentifier(XJDocumentTypeIdentifierCDA); }

// Formats identifiers for the log lines: A and B give "(A, B)", and an empty list gives "()".
std::string typeList(const std::vector<XJObjectTypeRef>& types) {
    std::string text = "(";
    for (size_t i = 0; i < types.size(); ++i) text += (i ? ", " : "") + types[i]->identifier();
    return text + ")";
}

}  // namespace

// Held by the update controller in the provider's place, so the provider can
// unregister it from its destructor.
class QVMedicalRecordCountProvider::UpdateObserver : public XJSampleTypeUpdateControllerObserver {
public:
    explicit UpdateObserver(std::weak_ptr<QVMedicalRecordCountProvider> provider) : provider_(std::move(provider)) {}
    void updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController&, const XJObjectTypeRef& type,
                                                                          const std::vector<XJSampleRef>& added,
                                                                          const std::vector<KQUUID>& removed) override {
        // The lock keeps the provider alive for the length of the call; once the provider is gone,
        // an update is dropped here.
        if (auto provider = provider_.lock()) provider->updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(type, added, removed);
    }

private:
    // Weak, because the provider owns this object: a strong pointer back would form a cycle and
    // the destructor that unregisters it would never run.
    std::weak_ptr<QVMedicalRecordCountProvider> provider_;
};

// The order matters. The provider must already be owned by a shared_ptr, since both the weak
// pointer in the observer and shared_from_this() in the load depend on it, and the stores and
// queues must be set before _loadInitialCounts() uses them.
std::shared_ptr<QVMedicalRecordCountProvider> QVMedicalRecordCountProvider::initWithHealthStoreUpdateController(
    std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJSampleTypeUpdateController> updateController) {
    auto provider = std::shared_ptr<QVMedicalRecordCountProvider>(new QVMedicalRecordCountProvider());
    provider->healthStore_ = std::move(healthStore);
    provider->updateController_ = std::move(updateController);
    provider->updateObserver_ = std::make_shared<UpdateObserver>(provider);
    provider->clientQueue_ = XJCreateSerialDispatchQueue(provider.get(), "clientQueue");
    provider->countingQueue_ = XJCreateSerialDispatchQueue(provider.get(), "countingQueue");
    provider->_loadInitialCounts();
    return provider;
}

std::shared_ptr<QVMedicalRecordCountProvider> QVMedicalRecordCountProvider::initWithProfile(std::shared_ptr<QVProfile> profile) {
    // Reads both stores from the profile before it is moved into profile_, so the profile must not
    // be null. The first load is already under way when this returns.
    auto provider = initWithHealthStoreUpdateController(profile->healthStore(), profile->updateController());
    provider->profile_ = std::move(profile);
    return provider;
}

QVMedicalRecordCountProvider::~QVMedicalRecordCountProvider() {
    if (!updateController_) return;
    // Walks the same list that registration used, so each type added is also removed. Registration
    // holds a strong reference while it waits on the main queue, so this cannot run in between.
    for (const auto& type : observedTypes()) updateController_->removeObserverForType(updateObserver_, type);
}

// Shared by registration and removal, which must agree. The supported types are copied so that the
// document type can be appended without touching the provider's list.
std::vector<XJObjectTypeRef> QVMedicalRecordCountProvider::observedTypes() const {
    auto types = QVMedicalRecordDisplayItemProvider::allSupportedSampleTypes();
    types.push_back(documentType());
    return types;
}

// ---- readers

std::optional<int64_t> QVMedicalRecordCountProvider::numberOfRecordsForCategory(const QVMedicalRecordCategoryRef& category) const {
    // A sync onto the serial queue that is already running would deadlock. Observers are called on
    // clientQueue_, so they must leave it before calling this reader.
    KQ_ASSERT(KQQueue::current() != clientQueue_);
    // Stays nullopt for a null category or one with no stored count yet, which callers can tell
    // apart from a stored count of 0.
    std::optional<int64_t> count;
    if (!category) return count;
    clientQueue_->sync([&] {
        auto found = countByCategory_.find(category->categoryType());
        if (found != countByCategory_.end()) count = found->second.first;
    });
    return count;
}

// Finds only types counted on their own. A type counted on behalf of a category is filed under
// that category's number, so asking for it here gives nullopt.
std::optional<int64_t> QVMedicalRecordCountProvider::numberOfRecordsForSampleType(const XJObjectTypeRef& sampleType) const {
    KQ_ASSERT(KQQueue::current() != clientQueue_);
    std::optional<int64_t> count;
    if (!sampleType) return count;
    clientQueue_->sync([&] {
        auto found = countBySampleType_.find(sampleType->identifier());
        if (found != countBySampleType_.end()) count = found->second.first;
    });
    return count;
}

std::optional<int64_t> QVMedicalRecordCountProvider::CDASampleCount() const { return numberOfRecordsForSampleType(documentType()); }

std::optional<int64_t> QVMedicalRecordCountProvider::allRecordsCount() const {
    // Loads the shared total without entering clientQueue_, so unlike the two count readers this
    // can be called from inside an observer callback. A null pointer reads as nullopt.
    auto total = allRecordsCount_.load();
    return total ? std::optional<int64_t>(*total) : std::nullopt;
}

void QVMedicalRecordCountProvider::addObserver(const std::shared_ptr<QVMedicalRecordCountProviderObserver>& observer) {
    KQ_ASSERT(KQQueue::current() != clientQueue_);
    clientQueue_->sync([&] { observers_.add(observer); });
}

void QVMedicalRecordCountProvider::removeObserver(const std::shared_ptr<QVMedicalRecordCountProviderObserver>& observer) {
    KQ_ASSERT(KQQueue::current() != clientQueue_);
    clientQueue_->sync([&] { observers_.remove(observer); });
}

std::vector<std::shared_ptr<QVMedicalRecordCountProviderObserver>> QVMedicalRecordCountProvider::_queue_observers() {
    KQ_ASSERT(KQQueue::current() == clientQueue_);
    return observers_.allObjects();
}

bool QVMedicalRecordCountProvider::_includeCategoryInAllRecordCount(const QVMedicalRecordCategoryRef& category) {
    // A null category and category type 8 stay out of the grand total. Type 8 can still have a
    // count of its own, which numberOfRecordsForCategory() returns.
    return category && category->categoryType() != 8;
}

// ---- counting

void QVMedicalRecordCountProvider::_sampleCountForSampleTypesPredicateCompletion(const std::vector<XJObjectTypeRef>& types,
                                                                                 KQOptionalPredicate predicate,
                                                                                 std::function<void(int64_t)> completion) const {
    auto query = XJSampleCountQuery::initWithSampleTypesPredicateCompletion(
        types, std::move(predicate), [types, completion = std::move(completion)](const auto&, auto counts, KQErrorRef error) {
            if (!counts) KQLogError(XJLogQuillmere(), "Error fetching count for sample types %{public}@: %{public}@", typeList(types), error);
            int64_t sum = 0;
            if (counts) {
                // Adds up the types of one query: counts of 3 and 4 for two types reach the
                // completion as 7.
                for (const auto& [type, count] : *counts) sum += count;
            }
            // Called on failure too, because the caller holds a pending slot for this query and
            // its pass would otherwise never finish.
            if (completion) completion(sum);
        });
    healthStore_->executeQuery(query);
}

// Counts everything asked for and calls the completion once, on countingQueue_, after the last
// query has answered. It stores nothing itself; callers merge the maps. Null categories are not
// accepted.
void QVMedicalRecordCountProvider::loadCountOfSamplesForCategoriesAdditionalSampleTypesCompletion(
    const std::vector<QVMedicalRecordCategoryRef>& categories, const std::vector<XJObjectTypeRef>& additionalTypes,
    std::function<void(CategoryCounts, TypeCounts)> completion) {
    auto self = std::static_pointer_cast<QVMedicalRecordCountProvider>(shared_from_this());
    countingQueue_->async([self, categories, additionalTypes, completion = std::move(completion)] {
        struct Pass {
            CategoryCounts categories;
            TypeCounts types;
            int pending = 1;  // released when every query has been started
            std::function<void(CategoryCounts, TypeCounts)> completion;
        };
        auto pass = std::make_shared<Pass>();
        pass->completion = completion;
        // Runs only on countingQueue_, which is why pending needs no lock. With categories 1, 2
        // and 3, pending rises from 1 to 4: one slot each for 2 and 3, and one for the shared
        // plain query. The closing leave() takes it to 3 and the three answers bring it to 0.
        auto leave = [self, pass] {
            if (--pass->pending == 0 && pass->completion) pass->completion(pass->categories, pass->types);
        };
        std::vector<XJObjectTypeRef> plain = additionalTypes;
        std::map<std::string, int64_t> categoryOfType;
        for (const auto& category : categories) {
            const int64_t kind = category->categoryType();
            // These two kinds are told apart by a predicate on the result's category rather than
            // by sample type alone, so each needs its own query. The other kinds can share a
            // single one.
            if (kind == 2 || kind == 3) {
                ++pass->pending;
                const auto types = kind == 2 ? std::vector<XJObjectTypeRef>{XJClinicalType::diagnosticTestResultType()}
                                             : category->sampleTypes();
                self->_sampleCountForSampleTypesPredicateCompletion(
                    types, XJQuery::predicateForDiagnosticTestResultCategory(kind == 2 ? "laboratory" : "vital-signs"),
                    [self, pass, leave, kind](int64_t count) {
                        self->countingQueue_->async([pass, leave, kind, count] {
                            // The += creates the entry even when the count is 0, so an empty
                            // category is stored as 0 instead of staying unknown.
                            pass->categories[kind] += count;
                            leave();
                        });
                    });
            } else {
                for (const auto& type : category->sampleTypes()) {
                    plain.push_back(type);
                    // Remembers which category a type was counted for, so the shared query's
                    // answer can be split again. If two categories in one load list the same type,
                    // the later one gets its whole count.
                    categoryOfType[type->identifier()] = kind;
                }
            }
        }
        if (!plain.empty()) {
            ++pass->pending;
            auto query = XJSampleCountQuery::initWithSampleTypesPredicateCompletion(
                plain, std::nullopt, [self, pass, leave, plain, categoryOfType](const auto&, auto counts, KQErrorRef error) {
                    if (!counts) {
                        KQLogError(XJLogQuillmere(), "Error fetching count for sample types %{public}@: %{public}@", typeList(plain), error);
                    }
                    self->countingQueue_->async([pass, leave, counts, categoryOfType] {
                        // A failed query adds nothing to the pass, so the merge leaves the earlier
                        // numbers for these types in place. The slot is still released below.
                        if (counts) {
                            for (const auto& [type, count] : *counts) {
                                auto mapped = categoryOfType.find(type);
                                // Several types of one category add up under its number; a type
                                // without a category goes to the per-type map.
                                if (mapped != categoryOfType.end()) pass->categories[mapped->second] += count;
                                else pass->types[type] += count;
                            }
                        }
                        leave();
                    });
                });
            self->healthStore_->executeQuery(query);
        }
        // Releases the starting slot. With nothing to count, this brings pending to 0 and the
        // completion runs at once with empty maps.
        leave();
    });
}

// ---- merging

namespace {

// Stores the counts a pass brought unless a newer pass set the entry already;
// gives the keys whose number changed.
template <class Key>
std::vector<Key> merge(std::map<Key, std::pair<int64_t, uint64_t>>& stored, const std::map<Key, int64_t>& counted, uint64_t pass) {
    std::vector<Key> changed;
    for (const auto& [key, count] : counted) {
        auto found = stored.find(key);
        if (found == stored.end()) {
            stored.emplace(key, std::make_pair(count, pass));
            changed.push_back(key);
        } else if (found->second.second <= pass) {
            if (found->second.first != count) changed.push_back(key);
            found->second = {count, pass};
        }
    }
    return changed;
}

}  // namespace

void QVMedicalRecordCountProvider::_queue_incorporateAndNotifyObserversWithCategoryCountsSampleTypeCounts(
    uint64_t pass, const CategoryCounts& categories, const TypeCounts& types, bool initial) {
    KQ_ASSERT(KQQueue::current() == clientQueue_);
    auto changedKinds = merge(countByCategory_, categories, pass);
    auto changedIdentifiers = merge(countBySampleType_, types, pass);
    if (initial) {
        // The first load tells of every entry, changed or not.
        changedKinds.clear();
        changedIdentifiers.clear();
        for (const auto& [kind, entry] : countByCategory_) changedKinds.push_back(kind);
        for (const auto& [identifier, entry] : countBySampleType_) changedIdentifiers.push_back(identifier);
    }
    const auto& byType = QVMedicalRecordDisplayItemProvider::supportedRecordCategoriesByCategoryType();
    std::vector<QVMedicalRecordCategoryRef> changedCategories;
    for (const auto kind : changedKinds) {
        auto category = byType.find(kind);
        // A kind with no supported category is dropped from the notification, though its count
        // stays stored; the same goes for identifiers below that resolve to no type.
        if (category != byType.end()) changedCategories.push_back(category->second);
    }
    std::vector<XJObjectTypeRef> changedTypes;
    for (const auto& identifier : changedIdentifiers) {
        if (auto type = XJObjectType::typeForIdentifier(identifier)) changedTypes.push_back(type);
    }
    auto observers = _queue_observers();
    if (initial) {
        for (const auto& observer : observers) observer->medicalRecordCountProviderDidUpdateCountForSampleTypes(*this, changedTypes);
        for (const auto& observer : observers) observer->medicalRecordCountProviderDidUpdateCountForCategories(*this, changedCategories);
        // On the first load the total is computed after the two rounds of callbacks above, so it
        // is announced last.
        _queue_updateAllCategoryRecordCount();
        _setupSampleUpdateObserver();
        return;
    }
    if (!changedCategories.empty()) {
        // Refreshed before the category callbacks, so an observer reading allRecordsCount() from
        // them gets the new total. Changes to plain sample types skip this, since the total is
        // built from categories alone.
        _queue_updateAllCategoryRecordCount();
        for (const auto& observer : observers) observer->medicalRecordCountProviderDidUpdateCountForCategories(*this, changedCategories);
    }
    if (!changedTypes.empty()) {
        for (const auto& observer : observers) observer->medicalRecordCountProviderDidUpdateCountForSampleTypes(*this, changedTypes);
    }
}

// Rebuilds the total from the stored category counts instead of adjusting it. With 4 for type 1,
// 10 for type 2 and 3 for type 8, it gives 14. Observers are told each time this runs, even if the
// sum came out the same.
void QVMedicalRecordCountProvider::_queue_updateAllCategoryRecordCount() {
    KQ_ASSERT(KQQueue::current() == clientQueue_);
    int64_t total = 0;
    for (const auto& category : QVMedicalRecordDisplayItemProvider::allSupportedRecordCategories()) {
        if (!_includeCategoryInAllRecordCount(category)) continue;
        auto found = countByCategory_.find(category->categoryType());
        if (found != countByCategory_.end()) total += found->second.first;
    }
    allRecordsCount_.store(std::make_shared<const int64_t>(total));
    for (const auto& observer : _queue_observers()) observer->medicalRecordCountProviderDidUpdateAllRecordsCount(*this);
}

void QVMedicalRecordCountProvider::_loadInitialCounts() {
    auto weak = std::weak_ptr<QVMedicalRecordCountProvider>(std::static_pointer_cast<QVMedicalRecordCountProvider>(shared_from_this()));
    // Taken before the queries start, so pass numbers follow the order in which loads began and
    // not the order in which they finish.
    const uint64_t pass = nextPass_++;
    loadCountOfSamplesForCategoriesAdditionalSampleTypesCompletion(
        QVMedicalRecordDisplayItemProvider::allSupportedRecordCategories(), {documentType()},
        [weak, pass](CategoryCounts categories, TypeCounts types) {
            auto self = weak.lock();
            if (!self) return;
            self->clientQueue_->async([self, pass, categories = std::move(categories), types = std::move(types)] {
                self->_queue_incorporateAndNotifyObserversWithCategoryCountsSampleTypeCounts(pass, categories, types, true);
            });
        });
}

void QVMedicalRecordCountProvider::_setupSampleUpdateObserver() {
    KQ_ASSERT(KQQueue::current() == clientQueue_);
    auto self = std::static_pointer_cast<QVMedicalRecordCountProvider>(shared_from_this());
    // Registers on the main queue, after the first counts are in, so update passes always merge
    // into already loaded maps. The strong capture keeps the provider alive until registration is
    // done.
    KQQueue::main()->async([self] {
        if (!self->updateController_) return;
        for (const auto& type : self->observedTypes()) self->updateController_->addObserverForType(self->updateObserver_, type);
    });
}

void QVMedicalRecordCountProvider::updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(const XJObjectTypeRef& type,
                                                                                                    const std::vector<XJSampleRef>& added,
                                                                                                    const std::vector<KQUUID>& removed) {
    // The added and removed lists only signal that something changed; their sizes are never
    // applied to the stored counts.
    if ((added.empty() && removed.empty()) || !type) return;
    std::vector<QVMedicalRecordCategoryRef> categories;
    std::vector<XJObjectTypeRef> additional;
    if (type->identifier() == documentType()->identifier()) {
        additional.push_back(documentType());
    } else {
        for (const auto& category : QVMedicalRecordDisplayItemProvider::allSupportedRecordCategories()) {
            const auto& types = category->sampleTypes();
            if (std::ranges::any_of(types, [&](const auto& t) { return t->identifier() == type->identifier(); })) {
                // Collects every category listing the type, and each is recounted over all its
                // types because the merge replaces the whole number. If a category holds 3 of A
                // and 4 of B and two more of A arrive, the recount brings 5 + 4 = 9 in place of 7.
                categories.push_back(category);
            }
        }
    }
    if (categories.empty() && additional.empty()) return;
    auto weak = std::weak_ptr<QVMedicalRecordCountProvider>(std::static_pointer_cast<QVMedicalRecordCountProvider>(shared_from_this()));
    // Two quick updates to one type start two passes; whichever finishes last, the entry ends with
    // the count from the higher pass.
    const uint64_t pass = nextPass_++;
    loadCountOfSamplesForCategoriesAdditionalSampleTypesCompletion(categories, additional,
                                                                   [weak, pass](CategoryCounts counted, TypeCounts types) {
        auto self = weak.lock();
        if (!self) return;
        self->clientQueue_->async([self, pass, counted = std::move(counted), types = std::move(types)] {
            self->_queue_incorporateAndNotifyObserversWithCategoryCountsSampleTypeCounts(pass, counted, types, false);
        });
    });
}
