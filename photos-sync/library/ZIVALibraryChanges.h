#pragma once

// What must travel after a sync answer: the watch's assets the phone no
// longer holds, and the phone's assets the watch lacks or holds older.

#include <memory>
#include <vector>

#include "photos-sync/library/ZIVALibraryRecords.h"
#include "platform/core/KQObject.h"

class ZIVALibraryChanges : public KQObject {
    KQ_CLASS(ZIVALibraryChanges, KQObject)

public:
    static std::shared_ptr<ZIVALibraryChanges> _initWithMasterLibraryClientLibrary(std::shared_ptr<ZIVALibrary> master,
                                                                                  std::shared_ptr<ZIVALibrary> client);
    const std::shared_ptr<ZIVALibrary>& masterLibrary() const { return masterLibrary_; }
    const std::shared_ptr<ZIVALibrary>& clientLibrary() const { return clientLibrary_; }
    // Client assets the master does not hold, in client order.
    const std::vector<ZIVAAssetRef>& deletedAssets() const { return deletedAssets_; }
    // Master assets the client lacks or holds with an earlier date, in master order.
    const std::vector<ZIVAAssetRef>& updatedAssets() const { return updatedAssets_; }

protected:
    ZIVALibraryChanges() = default;

private:
    std::shared_ptr<ZIVALibrary> masterLibrary_, clientLibrary_;
    std::vector<ZIVAAssetRef> deletedAssets_, updatedAssets_;
};
