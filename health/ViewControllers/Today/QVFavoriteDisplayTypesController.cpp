/*
 * Keeps the user's favourite display types in memory, keyed by identifier, and mirrors them to the
 * user defaults. Creation starts an asynchronous fetch; changes made before it succeeds are
 * queued, then replayed in order over the stored set and written back. Later changes apply at
 * once, and each one writes the whole set. Fetch results and successful writes are handled on the
 * main queue, where observers are told. The queries also retry a failed fetch when recovery is
 * enabled, but answer from what is loaded at that moment.
 */
#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"

#include <algorithm>

#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVFavoriteDisplayTypesController)

namespace {
// Upper limit of the reported count: 25 favourites are reported as 20.
constexpr int64_t kReportedFavoritesCap = 20;
}

std::shared_ptr<QVFavoriteDisplayTypesController> QVFavoriteDisplayTypesController::initWithQVUserDefaults(
    std::shared_ptr<QVUserDefaults> userDefaults) {
    auto controller = std::shared_ptr<QVFavoriteDisplayTypesController>(new QVFavoriteDisplayTypesController());
    controller->userDefaults_ = std::move(userDefaults);
    // Needs the shared_ptr made above, since the fetch takes a weak reference to the controller.
    controller->_fetchUserDefaultsIfNecessary();
    return controller;
}

bool QVFavoriteDisplayTypesController::hasLoadedInitialState() {
    // May start a new fetch, but its result arrives later, so this call still answers for the
    // present state.
    _recoverFromFailureStateIfNecessary();
    return state_ == Loaded;
}

bool QVFavoriteDisplayTypesController::displayTypeIsFavorited(const DisplayTypeRef& displayType) {
    _recoverFromFailureStateIfNecessary();
    // False can also mean that the favourites are not loaded yet; hasLoadedInitialState tells the
    // two apart. A null type is never a favourite.
    return displayType && favoritedDisplayTypes_ && favoritedDisplayTypes_->contains(displayType->displayTypeIdentifier());
}

std::optional<std::vector<QVFavoriteDisplayTypesController::DisplayTypeRef>> QVFavoriteDisplayTypesController::favoritedDisplayTypes() {
    _recoverFromFailureStateIfNecessary();
    // No value means not loaded yet, while an empty vector means loaded with no favourites.
    if (!favoritedDisplayTypes_) return std::nullopt;
    std::vector<DisplayTypeRef> types;
    for (const auto& [identifier, type] : *favoritedDisplayTypes_) types.push_back(type);
    return types;
}

void QVFavoriteDisplayTypesController::setIsFavoritedDisplayType(bool favorited, const DisplayTypeRef& displayType) {
    setIsFavoritedDisplayTypes(favorited, {displayType});
}

void QVFavoriteDisplayTypesController::setIsFavoritedDisplayTypes(bool favorited, const std::vector<DisplayTypeRef>& displayTypes) {
    _change({favorited ? Change::Add : Change::Remove, displayTypes});
}

void QVFavoriteDisplayTypesController::removeAllFavorites() { _change({Change::RemoveAll, {}}); }

void QVFavoriteDisplayTypesController::addObserver(const std::shared_ptr<QVFavoriteDisplayTypesControllerObserver>& observer) {
    observers_.add(observer);
}

void QVFavoriteDisplayTypesController::removeObserver(const std::shared_ptr<QVFavoriteDisplayTypesControllerObserver>& observer) {
    observers_.remove(observer);
}

void QVFavoriteDisplayTypesController::_recoverFromFailureStateIfNecessary() {
    // Without this flag a failed fetch is not retried from the queries.
    if (shouldRecoverFromErrors_) _fetchUserDefaultsIfNecessary();
}

void QVFavoriteDisplayTypesController::_fetchUserDefaultsIfNecessary() {
    if (!_needsFetch()) return;
    KQLogDebug(XJLogDefault(), "Fetching user defaults");
    state_ = Fetching;
    // Weak, so a fetch still under way does not keep the controller alive. If it is gone by then,
    // the result is dropped.
    std::weak_ptr<QVFavoriteDisplayTypesController> weak = std::static_pointer_cast<QVFavoriteDisplayTypesController>(shared_from_this());
    userDefaults_->valueForKeyCallback(QVFavoriteDisplayTypesKey, [weak](KQValue value, KQErrorRef error) {
        // The result is always queued on the main queue, even if the callback is already there. An
        // observer added right after creation on the main thread is therefore in place before the
        // result is handled.
        KQQueue::main()->async([weak, value, error] {
            auto self = weak.lock();
            if (!self) return;
            if (error) self->_handleFetchError(error);
            else self->_handleFetchSuccess(value);
        });
    });
}

void QVFavoriteDisplayTypesController::_handleFetchError(const KQErrorRef& error) {
    KQLogError(XJLogDefault(), "Error fetching user defaults %{public}@", error);
    // Queued changes and any loaded favourites are left alone, so a later successful fetch still
    // replays what the user did meanwhile.
    state_ = FetchFailed;
    _alertObservers([this](auto& observer) { observer.favoriteDisplayTypesControllerDidFail(*this); });
}

void QVFavoriteDisplayTypesController::_handleFetchSuccess(const KQValue& value) {
    // Set before the write at the end, because _persistFavoritedDisplayTypes does nothing in any
    // other state.
    state_ = Loaded;
    // Starts from an empty set, so what was fetched replaces earlier contents instead of merging
    // with them.
    favoritedDisplayTypes_.emplace();
    // What another version or a damaged store left reads as no favourites, for the parts that are wrong.
    const KQValue identifiers = value.isDictionary() ? value.dictionaryValue().get(QVFavoriteDisplayTypesKey) : KQValue();
    // Nothing stored is the normal first run and does not count as malformed.
    bool malformed = !value.isNil() && !value.isDictionary();
    malformed = malformed || (!identifiers.isNil() && !identifiers.isArray());
    auto controller = XJDisplayTypeController::sharedInstance();
    for (const KQValue& identifier : identifiers.arrayValue()) {
        if (!identifier.isInteger()) {
            malformed = true;
            continue;
        }
        // An identifier the type controller does not know is skipped without a log entry, and is
        // missing from the next write.
        if (auto type = controller->displayTypeWithIdentifier(identifier.integerValue()))
            (*favoritedDisplayTypes_)[type->displayTypeIdentifier()] = type;
    }
    if (malformed) KQLogError(XJLogDefault(), "Ignoring malformed stored favourites");

    // Read before the queue is emptied on the next line, since it decides whether the merged set
    // has to be written.
    const bool changedBeforeLoad = !pendingChanges_.empty();
    // Replayed in the order made. With 5 and 8 stored, removing 5 and then adding 12 gives 8 and
    // 12.
    for (const Change& change : std::exchange(pendingChanges_, {})) _apply(change);
    _reportFavoritedDisplayTypes();
    // Ready goes out before the update, and both after the replay, so observers find the queued
    // changes already included.
    _alertObservers([this](auto& observer) { observer.favoriteDisplayTypesControllerReady(*this); });
    _alertObservers([this](auto& observer) { observer.favoriteDisplayTypesControllerDidUpdate(*this); });
    if (changedBeforeLoad) _persistFavoritedDisplayTypes();
}

void QVFavoriteDisplayTypesController::_change(Change change) {
    // The set exists from the first successful fetch on, so this separates changes that can be
    // applied now from those that must wait.
    if (favoritedDisplayTypes_) {
        _apply(change);
        _persistFavoritedDisplayTypes();
    } else {
        // Kept as a change and not as a set, because a removal means nothing until the stored
        // favourites are known.
        pendingChanges_.push_back(std::move(change));
    }
    _alertObservers([this](auto& observer) { observer.favoriteDisplayTypesControllerDidUpdate(*this); });
}

void QVFavoriteDisplayTypesController::_apply(const Change& change) {
    // The caller must make sure the favourites are loaded, as this dereferences the optional
    // without a check.
    auto& set = *favoritedDisplayTypes_;
    if (change.kind == Change::RemoveAll) set.clear();
    for (const auto& type : change.displayTypes) {
        if (!type) continue;
        // Keyed by identifier, so adding a type twice keeps one entry, and removing one that is
        // absent changes nothing.
        if (change.kind == Change::Add) set[type->displayTypeIdentifier()] = type;
        else set.erase(type->displayTypeIdentifier());
    }
}

void QVFavoriteDisplayTypesController::_persistFavoritedDisplayTypes() {
    if (state_ != Loaded || !favoritedDisplayTypes_) return;
    KQArray identifiers;
    // Writes the complete set every time, so each write stands by itself and does not build on the
    // one before.
    for (const auto& [identifier, type] : *favoritedDisplayTypes_) identifiers.add(identifier);
    std::weak_ptr<QVFavoriteDisplayTypesController> weak = std::static_pointer_cast<QVFavoriteDisplayTypesController>(shared_from_this());
    // The store applies writes in call order, so an older set never lands after a newer one.
    userDefaults_->setValueForKeyCompletion(KQDictionary{{QVFavoriteDisplayTypesKey, identifiers}}, QVFavoriteDisplayTypesKey,
                                            [weak](bool success, KQErrorRef error) {
                                                if (!success) {
                                                    KQLogError(XJLogDefault(), "Error persisting display types: %{public}@", error);
                                                    // A failed write is only logged. The change stays in
                                                    // memory and goes out with the next write.
                                                    return;
                                                }
                                                // Moves to the main queue before touching the
                                                // controller or its observers, whichever thread the
                                                // completion runs on.
                                                KQQueue::main()->async([weak] {
                                                    if (auto self = weak.lock())
                                                        self->_alertObservers([&](auto& observer) {
                                                            observer.favoriteDisplayTypesControllerDidSuccessfullyPersist(*self);
                                                        });
                                                });
                                            });
    // Reports as soon as the write is handed over, without waiting for its outcome.
    _reportFavoritedDisplayTypes();
}

void QVFavoriteDisplayTypesController::_reportFavoritedDisplayTypes() const {
    // Counts as zero while nothing is loaded.
    const int64_t count = favoritedDisplayTypes_ ? static_cast<int64_t>(favoritedDisplayTypes_->size()) : 0;
    KQAggregateCounters::setValue(QVNumberOfFavoritesMetric, std::min(count, kReportedFavoritesCap));
}

template <class Fn>
void QVFavoriteDisplayTypesController::_alertObservers(Fn fn) {
    // Calls observers one after another on the current thread, so the caller continues only when
    // all have returned.
    for (const auto& observer : observers_.allObjects()) fn(*observer);
}
