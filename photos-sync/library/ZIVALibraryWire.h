#pragma once

// What the library snapshot records (ZIVALibraryRecords.proto) stand on: the
// message identifiers of the current protocol, the collection targets, the
// wire's dates and the classes the records are built from.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQUUID.h"

class PXAsset;
class PXFetchResult;
class ZIVASyncableCollection;
class ZIVALibraryChanges;

// Photo dates on the wire, in both protocols: milliseconds since the
// reference date, rounded half away from zero.
int64_t ZIVAMillisecondsFromDate(const KQDate& date);
KQDate ZIVADateFromMilliseconds(int64_t milliseconds);

// Message identifiers of the current protocol on the photos device-link service.
inline constexpr uint16_t ZIVASyncMessageID = 8;       // ZIVASyncRequest, answered by ZIVASyncResponse
inline constexpr uint16_t ZIVAAssetFileMessageID = 9;  // one exported asset file

// Where on the watch a collection goes.
enum class ZIVACollectionTarget : int32_t {
    SyncedAlbum = 1,
    Memories = 2,
    PhotosFaceMemories = 3,
};
