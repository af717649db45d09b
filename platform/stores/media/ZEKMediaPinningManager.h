#pragma once

// The music sync framework's pinning manager: what the phone keeps on the
// watch. So far only the workout playlist, the playlist the watch starts
// when a workout begins (its persistent identifier, or none). The framework
// syncs the choice to the watch; here it is kept for the process and
// journalled (XNMediaTesting).

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/KQObject.h"

class ZEKMediaPinningManager : public KQObject {
    KQ_CLASS(ZEKMediaPinningManager, KQObject)

public:
    static std::shared_ptr<ZEKMediaPinningManager> sharedManager();

    std::optional<int64_t> workoutPlaylistID() const;
    void setWorkoutPlaylistID(std::optional<int64_t> playlistID);

protected:
    ZEKMediaPinningManager() = default;
};
