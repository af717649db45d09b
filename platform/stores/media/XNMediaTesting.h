#pragma once

// Test face of the media library and the music sync framework: the
// library's playlists, a failure to answer with, the requests made, and the
// workout playlist choices handed to the sync framework. Reset between tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"

struct XNTestPlaylist {
    std::string name;
    int64_t persistentID = 0;
    KQDate addedDate;
};

struct XNRequestRecord {
    std::string itemKind;                 // the kind's description
    std::vector<std::string> properties;
    std::vector<std::pair<std::string, bool>> sort;  // property, ascending
};

namespace XNMediaTesting {
void setPlaylists(std::vector<XNTestPlaylist> playlists);
// The next answers carry this error (and still the results, unless `withResults` is false).
void setError(KQErrorRef error, bool withResults = false);
std::vector<XNRequestRecord> requests();
// Sets the workout playlist as if chosen elsewhere (not journalled).
void setWorkoutPlaylistID(std::optional<int64_t> playlistID);
// Every setWorkoutPlaylistID the framework was handed, in order.
std::vector<std::optional<int64_t>> workoutPlaylistChoices();
void reset();
}  // namespace XNMediaTesting
