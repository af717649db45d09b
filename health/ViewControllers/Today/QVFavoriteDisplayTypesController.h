#pragma once

// The display types the user marked as favourites, kept in the daemon-held
// defaults under "FavoriteDataUnits" as { "FavoriteDataUnits": [identifiers] }.
// Loaded once when made (a failed load is retried by the next read), written
// back whole after every change, and reported to the metrics collection.
// One per process, owned by the profile. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "health/Models/Data/QVUserDefaults.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"

inline constexpr const char QVFavoriteDisplayTypesKey[] = "FavoriteDataUnits";
inline constexpr const char QVNumberOfFavoritesMetric[] = "com.orvane.Rivora.numberOfFavorites";

class QVFavoriteDisplayTypesController;

// Every operation optional; all on the main queue.
class QVFavoriteDisplayTypesControllerObserver {
public:
    virtual ~QVFavoriteDisplayTypesControllerObserver() = default;
    virtual void favoriteDisplayTypesControllerReady(QVFavoriteDisplayTypesController&) {}
    virtual void favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController&) {}
    virtual void favoriteDisplayTypesControllerDidFail(QVFavoriteDisplayTypesController&) {}
    virtual void favoriteDisplayTypesControllerDidSuccessfullyPersist(QVFavoriteDisplayTypesController&) {}
};

class QVFavoriteDisplayTypesController : public KQObject {
    KQ_CLASS(QVFavoriteDisplayTypesController, KQObject)

public:
    using DisplayTypeRef = std::shared_ptr<const XJDisplayType>;
    enum State : int64_t { NotFetched = 0, Fetching = 1, Loaded = 2, FetchFailed = 3 };

    // Starts loading at once.
    static std::shared_ptr<QVFavoriteDisplayTypesController> initWithQVUserDefaults(std::shared_ptr<QVUserDefaults> userDefaults);

    // The three reads retry a failed load first (while shouldRecoverFromErrors).
    bool hasLoadedInitialState();
    bool displayTypeIsFavorited(const DisplayTypeRef& displayType);
    // None before the first load; in no defined order.
    std::optional<std::vector<DisplayTypeRef>> favoritedDisplayTypes();

    // Each change saves the whole set once and tells "did update". Changes
    // made before the first load are kept and applied, in order, after it.
    void setIsFavoritedDisplayType(bool favorited, const DisplayTypeRef& displayType);
    void setIsFavoritedDisplayTypes(bool favorited, const std::vector<DisplayTypeRef>& displayTypes);
    void removeAllFavorites();

    // Held weakly.
    void addObserver(const std::shared_ptr<QVFavoriteDisplayTypesControllerObserver>& observer);
    void removeObserver(const std::shared_ptr<QVFavoriteDisplayTypesControllerObserver>& observer);

    bool shouldRecoverFromErrors() const { return shouldRecoverFromErrors_; }
    void setShouldRecoverFromErrors(bool recover) { shouldRecoverFromErrors_ = recover; }
    State state() const { return state_; }

protected:
    QVFavoriteDisplayTypesController() = default;

private:
    struct Change {
        enum Kind { Add, Remove, RemoveAll } kind;
        std::vector<DisplayTypeRef> displayTypes;
    };

    bool _needsFetch() const { return state_ == NotFetched || state_ == FetchFailed; }
    void _recoverFromFailureStateIfNecessary();
    void _fetchUserDefaultsIfNecessary();
    void _handleFetchError(const KQErrorRef& error);
    void _handleFetchSuccess(const KQValue& value);
    void _change(Change change);
    void _apply(const Change& change);
    void _persistFavoritedDisplayTypes();
    void _reportFavoritedDisplayTypes() const;
    template <class Fn>
    void _alertObservers(Fn fn);

    KQWeakSet<QVFavoriteDisplayTypesControllerObserver> observers_;
    // By display type identifier; none until the first successful load.
    std::optional<std::map<int64_t, DisplayTypeRef>> favoritedDisplayTypes_;
    std::vector<Change> pendingChanges_;
    State state_ = NotFetched;
    std::shared_ptr<QVUserDefaults> userDefaults_;
    bool shouldRecoverFromErrors_ = true;
};
