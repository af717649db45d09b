#pragma once

// The phone app's speed-dial list, sent whole to the watch as one object
// at the end of every sending session.

#include <optional>
#include <string>

#include "contacts-sync/ZNTContactsDiff.h"
#include "contacts-sync/ZNTSyncObject.h"
#include "platform/core/KQValue.h"

// The phone app's file (a system path, resolved under the state root).
inline constexpr const char ZNTSpeedDialPath[] = "/var/owner/Library/Preferences/com.orvane.callwright.speeddial.plist";
inline constexpr const char ZNTFavoritesStateFileName[] = "Favorites.previous";

class ZNTFavoritesSyncObject : public ZNTSyncObject {
    KQ_CLASS(ZNTFavoritesSyncObject, ZNTSyncObject)

public:
    // Reads the speed-dial file now.
    static std::shared_ptr<ZNTFavoritesSyncObject> init();
    // Entries in the speed-dial file now; 0 when it is missing or malformed.
    static int64_t favoritesCount();

    std::string objectIdentifier() const override { return "None"; }
    // Looks each entry's contact up on the contacts interface's queue and
    // waits for it: never call it from that queue.
    std::optional<KQData> createProtobufWithOptions(const KQDictionary& options) override;
    std::string description() const override;
    const std::optional<KQArray>& favoritesList() const { return favoritesList_; }

protected:
    ZNTFavoritesSyncObject() = default;

private:
    std::optional<KQArray> favoritesList_;
};
using ZNTFavoritesSyncObjectRef = std::shared_ptr<ZNTFavoritesSyncObject>;

class ZNTFavoritesDiffObject : public KQObject {
    KQ_CLASS(ZNTFavoritesDiffObject, KQObject)

public:
    // "Favorites.previous" of the pairing at the first call, kept for the process.
    static std::optional<std::string> statePath();
    // Removes that file; a missing file or a failure is ignored.
    static void deleteList();

protected:
    ZNTFavoritesDiffObject() = default;
};

class ZNTFavoritesSyncManager : public ZNTSyncManager {
    KQ_CLASS(ZNTFavoritesSyncManager, ZNTSyncManager)

public:
    static std::shared_ptr<ZNTFavoritesSyncManager> init();
    void deleteShadow() override { ZNTFavoritesDiffObject::deleteList(); }
    void deleteReality() override { ZNTFavoritesDiffObject::deleteList(); }

protected:
    ZNTFavoritesSyncManager() = default;
};

namespace kq::detail {
// Tests: forget the kept state path.
void resetFavoritesStatePath();
}  // namespace kq::detail
